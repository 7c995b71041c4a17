#include "device/TargetDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <semaphore>
#include <thread>

#include "support/DeviceRecorders.h"
#include "support/Recorders.h"

namespace vorel {
namespace {

// A device whose bodies are whatever the test says; every body runs `body`.
class ProbeDevice : public CTargetDevice {
 public:
  ProbeDevice(ProgrammerOptions* options, IProgressView* progress) : CTargetDevice(nullptr, options, progress) {}

  std::function<void(ProbeDevice&)> body = [](ProbeDevice& d) { d.End(true); };
  std::atomic<int> runs{0};
  std::thread::id lastThread;
  std::atomic<bool> tailRan{false};

  void Begin(const std::string& text) { BeginProgress(text); }
  void Progress(int percent) { SetProgress(percent); }
  void End(bool ok) { EndOperation(ok); }
  void Mismatch() { SetMismatch(0x2007, 0x3FFF, 0x3FF0); }
  void HostPause(int ms) { Pause(std::chrono::milliseconds(ms)); }
  // Called by a body after its operation ended: virtual, so it needs the whole object.
  virtual void Tail() { tailRan = true; }

  bool Prepare() override { return true; }
  void GetLayout(MemoryLayout& destination) const override { destination = layout; }
  void DoReadProgram() override { Run(); }
  void DoWriteProgram() override { Run(); }
  void DoCompareProgram() override { Run(); }
  void DoWriteConfig() override { Run(); }
  void DoReadConfig() override { Run(); }
  void DoCompareConfig() override { Run(); }
  void DoWriteData() override { Run(); }
  void DoReadData() override { Run(); }
  void DoCompareData() override { Run(); }
  void DoCheckDeviceId() override { EndOperation(true); }
  void DoErase() override { Run(); }
  void DoEraseProgram() override { Run(); }
  void DoEraseData() override { Run(); }
  void DoReadDeviceId() override { Run(); }

 private:
  void Run() {
    ++runs;
    lastThread = std::this_thread::get_id();
    body(*this);
  }
};

struct Fixture {
  ProgrammerOptions options;
  test::RecordingProgressView progress;
  test::RecordingMainWindow window;
  test::RecordingMessageSink messages;
};

TEST(TargetDeviceTest, EveryOperationRunsOnItsOwnWorkerAndIsJoined) {
  Fixture f;
  FinalDevice<ProbeDevice> device(&f.options, &f.progress);
  std::uint8_t buffer[4] = {};
  CompareResult compare;
  const std::function<bool()> entryPoints[] = {
      [&] { return device.ReadProgram(buffer); },       [&] { return device.WriteProgram(buffer); },
      [&] { return device.CompareProgram(buffer, &compare); }, [&] { return device.WriteConfig(buffer); },
      [&] { return device.ReadConfig(buffer); },        [&] { return device.CompareConfig(buffer, &compare); },
      [&] { return device.WriteData(buffer); },         [&] { return device.ReadData(buffer); },
      [&] { return device.CompareData(buffer, &compare); }, [&] { return device.Erase(); },
  };
  int expectedRuns = 0;
  for (const auto& entry : entryPoints) {
    device.lastThread = std::this_thread::get_id();
    EXPECT_TRUE(entry());
    EXPECT_EQ(device.runs, ++expectedRuns);
    EXPECT_NE(device.lastThread, std::this_thread::get_id());
    EXPECT_FALSE(device.WorkerStillRunning());
  }
  device.body = [](ProbeDevice& d) { d.End(false); };
  EXPECT_FALSE(device.Erase());
  EXPECT_EQ(device.runs, expectedRuns + 1);
}

TEST(TargetDeviceTest, ProgressOpensDisablesTheWindowAndClosesReenablingIt) {
  Fixture f;
  FinalDevice<ProbeDevice> device(&f.options, &f.progress);
  device.SetMainWindow(&f.window);
  EXPECT_EQ(f.progress.Events(), (std::vector<std::string>{"range 100"}));
  f.progress.Clear();
  device.body = [](ProbeDevice& d) {
    d.Begin("データメモリー読み出し中...");
    d.Progress(50);
    d.End(true);
  };
  EXPECT_TRUE(device.Erase());
  EXPECT_EQ(f.progress.Events(),
            (std::vector<std::string>{"open", "pos 0", "text データメモリー読み出し中...", "pos 50", "close"}));
  EXPECT_EQ(f.progress.Pumps(), 3);
  EXPECT_EQ(f.window.Events(), (std::vector<std::string>{"disable", "enable", "front"}));
  EXPECT_FALSE(f.progress.IsOpen());
}

TEST(TargetDeviceTest, WithoutAProgressViewNothingIsShownAndTheWindowIsNeverTouched) {
  Fixture f;
  FinalDevice<ProbeDevice> device(&f.options, nullptr);
  device.SetMainWindow(&f.window);
  device.body = [](ProbeDevice& d) {
    d.Begin("text");
    d.Progress(10);
    d.End(true);
  };
  EXPECT_TRUE(device.Erase());
  EXPECT_TRUE(device.Erase());
  EXPECT_TRUE(f.window.Events().empty());
}

TEST(TargetDeviceTest, HostPausesGoToTheInjectedSleeper) {
  Fixture f;
  test::InstantSleeper sleeper;
  FinalDevice<ProbeDevice> device(&f.options, nullptr);
  device.SetSleeper(&sleeper);
  device.body = [](ProbeDevice& d) {
    d.HostPause(500);
    d.HostPause(1000);
    d.End(true);
  };
  EXPECT_TRUE(device.Erase());
  EXPECT_EQ(sleeper.Sleeps(), (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(500),
                                                                       std::chrono::milliseconds(1000)}));
}

TEST(TargetDeviceTest, ABodyThatForgetsToEndItsOperationFailsInsteadOfHanging) {
  Fixture f;
  FinalDevice<ProbeDevice> device(&f.options, &f.progress);
  device.SetMainWindow(&f.window);
  device.body = [](ProbeDevice& d) { d.Begin("x"); };
  EXPECT_FALSE(device.Erase());
  EXPECT_FALSE(f.progress.IsOpen());
  EXPECT_TRUE(f.window.IsEnabled());
}

TEST(TargetDeviceTest, TheVerdictIsWrittenThroughTheCallersCompareResult) {
  Fixture f;
  FinalDevice<ProbeDevice> device(&f.options, nullptr);
  device.body = [](ProbeDevice& d) {
    d.Mismatch();
    d.End(true);
  };
  std::uint8_t buffer[2] = {};
  CompareResult compare;
  EXPECT_TRUE(device.CompareConfig(buffer, &compare));
  EXPECT_EQ(compare.done, 1);
  EXPECT_EQ(compare.match, 0);
  EXPECT_EQ(compare.address, 0x2007u);
  EXPECT_EQ(compare.expected, 0x3FFFu);
  EXPECT_EQ(compare.actual, 0x3FF0u);
  EXPECT_TRUE(device.CompareConfig(buffer, nullptr));  // no result wanted: nothing breaks
}

// A waiter that looks at the done event once before the worker may end its operation.
class PeekingWaiter : public IOperationWaiter {
 public:
  explicit PeekingWaiter(std::binary_semaphore& release) : release(release) {}
  void WaitUntil(const std::function<bool()>& isDone) override {
    doneBeforeTheBodyEnded = isDone();
    release.release();
    if (!doneBeforeTheBodyEnded) inner.WaitUntil(isDone);
  }
  void Wake() override { inner.Wake(); }
  bool doneBeforeTheBodyEnded = true;

 private:
  std::binary_semaphore& release;
  CConditionWaiter inner;
};

TEST(TargetDeviceTest, ABodyEndedOutsideAWorkerDoesNotEndTheNextOperationEarly) {
  Fixture f;
  FinalDevice<ProbeDevice> device(&f.options, nullptr);
  std::binary_semaphore release(0);
  PeekingWaiter waiter(release);
  device.SetWaiter(&waiter);
  device.DoCheckDeviceId();  // ends an operation on the calling thread
  device.body = [&release](ProbeDevice& d) {
    release.acquire();
    d.End(true);
  };
  EXPECT_TRUE(device.Erase());
  EXPECT_FALSE(waiter.doneBeforeTheBodyEnded);
}

TEST(TargetDeviceTest, AWorkerThatDoesNotEndIsReportedAndBlocksFurtherOperationsUntilItEnds) {
  Fixture f;
  std::binary_semaphore release(0);
  {
    FinalDevice<ProbeDevice> device(&f.options, &f.progress);
    device.SetMessageSink(&f.messages);
    device.SetStopTimeout(std::chrono::milliseconds(0));
    device.body = [&release](ProbeDevice& d) {
      d.End(true);
      release.acquire();
      d.Tail();
    };
    EXPECT_TRUE(device.Erase());  // the result the body stored
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].text, "Thread強制停止");
    EXPECT_EQ(f.messages.shown[0].buttons, MessageButtons::Ok);

    EXPECT_TRUE(device.WorkerStillRunning());
    EXPECT_FALSE(device.Erase());  // refused: the body is not run again
    EXPECT_EQ(device.runs, 1);

    release.release();
    while (device.WorkerStillRunning()) std::this_thread::yield();
    EXPECT_TRUE(device.tailRan);
    const auto stuckBody = device.body;
    device.body = [](ProbeDevice& d) { d.End(true); };
    device.SetStopTimeout(kWorkerStopTimeout);
    EXPECT_TRUE(device.Erase());
    EXPECT_EQ(device.runs, 2);
    EXPECT_EQ(f.messages.shown.size(), 1u);

    // Stuck again: destruction waits for the worker with the whole object intact.
    device.tailRan = false;
    device.body = stuckBody;
    device.SetStopTimeout(std::chrono::milliseconds(0));
    EXPECT_TRUE(device.Erase());
    release.release();
  }
  SUCCEED();
}

}  // namespace
}  // namespace vorel
