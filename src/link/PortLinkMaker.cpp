#include "link/PortLinkMaker.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "messages/Messages.h"

namespace vorel {

namespace fs = std::filesystem;

PortLinkResult MakePortLink(const std::string& portsFolder, int number, const std::string& target, bool force,
                            std::string& absoluteTarget, std::string& detail) {
  std::error_code error;
  absoluteTarget = fs::absolute(target, error).lexically_normal().string();
  if (error) {
    detail = target + ": " + ErrorText(error.value());
    return PortLinkResult::Failed;
  }
  if (!fs::exists(absoluteTarget, error) && !force) return PortLinkResult::RefusedMissingTarget;

  const fs::path link = fs::path(portsFolder) / ("COM" + std::to_string(number));
  PortLinkResult created = PortLinkResult::Created;
  const fs::file_status status = fs::symlink_status(link, error);
  if (fs::is_symlink(status)) {
    detail = fs::read_symlink(link, error).string();
    if (detail == absoluteTarget) return PortLinkResult::AlreadyThere;
    const bool live = fs::exists(link, error);
    if (live && !force) return PortLinkResult::RefusedLive;
    created = live ? PortLinkResult::ReplacedLive : PortLinkResult::ReplacedDangling;
  } else if (fs::exists(status)) {
    return PortLinkResult::RefusedNotALink;
  }

  fs::create_directories(portsFolder, error);
  if (error) {
    detail = TrFormat("フォルダー %s を作れません: %s", portsFolder.c_str(), ErrorText(error.value()).c_str());
    return PortLinkResult::Failed;
  }
  // Made under a temporary name and renamed over the old link: COMn is never missing for a
  // program that opens it at that moment.
  const std::string temporary = link.string() + ".new." + std::to_string(::getpid());
  ::unlink(temporary.c_str());
  if (::symlink(absoluteTarget.c_str(), temporary.c_str()) != 0 || ::rename(temporary.c_str(), link.c_str()) != 0) {
    detail = TrFormat("リンク %s を作れません: %s", link.c_str(), ErrorText(errno).c_str());
    ::unlink(temporary.c_str());
    return PortLinkResult::Failed;
  }
  return created;
}

}  // namespace vorel
