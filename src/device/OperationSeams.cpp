#include "device/OperationSeams.h"

#include <thread>

namespace vorel {

void CConditionWaiter::WaitUntil(const std::function<bool()>& isDone) {
  std::unique_lock lock(mutex);
  woken.wait(lock, isDone);
}

void CConditionWaiter::Wake() {
  // Taking the mutex orders this wake after a waiter that has just found isDone() false.
  { std::lock_guard lock(mutex); }
  woken.notify_all();
}

void CThreadSleeper::Sleep(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

}  // namespace vorel
