#pragma once
// The ports folder and the COMn symbolic link that points the host at the
// simulator's pseudo-terminal.
//
// While a simulator serves the link PATH it holds an exclusive flock on PATH.lock,
// a file holding its process id; it removes the link and then the lock file when it
// ends. The kernel drops the lock of a simulator that is killed, so a lock file
// nobody holds marks a link whose simulator is gone: the next simulator replaces
// that link whatever it points to (a pseudo-terminal number is soon reused by some
// other program), and the host refuses to open it. A live simulator's link is never
// replaced.

#include <string>

namespace zentrix {

// $VOREL_PORTS_DIR, else $XDG_CONFIG_HOME/Vorel/ports, else ~/.config/Vorel/ports.
std::string DefaultPortsDir();

// The lock that marks a link as served.
class PortLinkLock {
 public:
  PortLinkLock() = default;
  ~PortLinkLock();
  PortLinkLock(const PortLinkLock&) = delete;
  PortLinkLock& operator=(const PortLinkLock&) = delete;

  // Takes the lock of `link`, creating its folder if needed. False with a message when
  // another simulator holds it.
  bool Acquire(const std::string& link, std::string& error);
  // True when the lock file was there already: a simulator served the link before, and it
  // has gone, so the link it left is stale.
  bool Inherited() const { return inherited; }
  // Removes the lock file and lets go of it.
  void Release();

 private:
  std::string path;
  int fd = -1;
  bool inherited = false;
};

// Makes `link` a symbolic link to `target`, creating its folder if needed. A
// dangling link (left by a simulator that died) is replaced, and so is any
// symbolic link when `replaceStale` (the lock shows that its simulator has gone);
// a live link of the user's, a regular file or anything else at `link` is left
// alone and reported.
bool CreatePortLink(const std::string& link, const std::string& target, std::string& error,
                    bool replaceStale = false);

// Removes `link` if it still points to `target`.
void RemovePortLink(const std::string& link, const std::string& target);

}  // namespace zentrix
