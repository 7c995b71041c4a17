#include "operations/HexLoading.h"

#include "hexfile/HexImageReader.h"
#include "operations/ReportTexts.h"

namespace vorel {

namespace {

// Reads the file into a fresh image; `take` moves what it may into the caller's image and
// returns false (with the conflict filled in) when it may not.
template <typename Read, typename Take>
HexLoadResult Load(const std::string& path, IMessageSink& prompt, MemoryImage& image, Read read, Take take) {
  HexLoadResult result;
  CHexImageReader reader(prompt);
  if (!reader.Open(path)) {
    result.status = HexLoadStatus::CannotOpen;
    result.openError = reader.OpenError();
    return result;
  }
  MemoryImage loaded(image.Layout());
  const bool ok = read(reader, loaded);
  result.dataRecords = reader.DataRecordsRead();
  result.endRecord = reader.EndRecordRead();
  result.dataStored = reader.DataStored();
  if (!ok) return result;
  if (result.dataRecords == 0 && !result.endRecord) {
    result.status = HexLoadStatus::NoRecords;
    return result;
  }
  if (!take(loaded, result)) return result;
  result.status = HexLoadStatus::Loaded;
  return result;
}

}  // namespace

HexLoadResult LoadProgramFile(const std::string& path, IMessageSink& prompt, MemoryImage& image) {
  return Load(
      path, prompt, image,
      [](CHexImageReader& reader, MemoryImage& loaded) { return reader.ReadIntoImage(loaded, *loaded.Layout()); },
      [&](const MemoryImage& loaded, HexLoadResult& result) {
        image.CopyProgramFrom(loaded);
        image.CopyConfigFrom(loaded);
        for (const bool stored : result.dataStored) result.carriesData = result.carriesData || stored;
        if (result.carriesData) image.CopyDataFrom(loaded);
        return true;
      });
}

HexLoadResult LoadDataFile(const std::string& path, IMessageSink& prompt, MemoryImage& image,
                           const HexLoadResult* programFile) {
  return Load(
      path, prompt, image,
      [](CHexImageReader& reader, MemoryImage& loaded) { return reader.ReadDataIntoImage(loaded, *loaded.Layout()); },
      [&](MemoryImage& loaded, HexLoadResult& result) {
        if (programFile && programFile->carriesData) {
          for (std::size_t i = 0; i < result.dataStored.size() && i < programFile->dataStored.size(); ++i) {
            if (!programFile->dataStored[i]) continue;
            if (result.dataStored[i] && loaded.DataAt(i) != image.DataAt(i)) {
              result.conflict = DataConflictText(*image.Layout(), static_cast<std::uint32_t>(i), image.DataAt(i),
                                                 loaded.DataAt(i));
              return false;
            }
            loaded.SetDataAt(i, image.DataAt(i));
          }
        }
        image.CopyDataFrom(loaded);
        return true;
      });
}

}  // namespace vorel
