#include "operations/HexLoading.h"

#include "hexfile/HexImageReader.h"

namespace vorel {

namespace {

template <typename Reader, typename Read, typename Take>
HexLoadResult Load(const std::string& path, IMessageSink& prompt, MemoryImage& image, Read read, Take take) {
  HexLoadResult result;
  Reader reader(prompt);
  if (!reader.Open(path)) {
    result.status = HexLoadStatus::CannotOpen;
    result.openError = reader.OpenError();
    return result;
  }
  MemoryImage loaded(image.Layout());
  const bool ok = read(reader, loaded);
  result.dataRecords = reader.DataRecordsRead();
  if (!ok) return result;
  take(loaded);
  result.status = HexLoadStatus::Loaded;
  return result;
}

}  // namespace

HexLoadResult LoadProgramFile(const std::string& path, IMessageSink& prompt, MemoryImage& image) {
  return Load<CHexImageReader>(
      path, prompt, image,
      [](CHexImageReader& reader, MemoryImage& loaded) { return reader.ReadIntoImage(loaded, *loaded.Layout()); },
      [&](const MemoryImage& loaded) {
        image.CopyProgramFrom(loaded);
        image.CopyConfigFrom(loaded);
      });
}

HexLoadResult LoadDataFile(const std::string& path, IMessageSink& prompt, MemoryImage& image) {
  return Load<CHexFileReader>(
      path, prompt, image,
      [](CHexFileReader& reader, MemoryImage& loaded) {
        return reader.ReadIntoBuffer(loaded.Data(), loaded.Layout()->dataSize);
      },
      [&](const MemoryImage& loaded) { image.CopyDataFrom(loaded); });
}

}  // namespace vorel
