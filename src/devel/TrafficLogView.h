#pragma once
// The traffic echo into the console's log box. Post appends to a locked buffer and never waits
// for the GUI; the first text after a drain has the GUI thread drain kDrainDelay later, so
// the box takes the traffic in batches instead of byte by byte.

#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <mutex>
#include <string>

#include "link/TrafficLog.h"

namespace vorel {

class CTrafficLogView : public QObject, public ITrafficLog {
  Q_OBJECT

 public:
  // The box keeps this many lines; older ones scroll away.
  static constexpr int kKeptLines = 5000;
  static constexpr std::chrono::milliseconds kDrainDelay{5};

  explicit CTrafficLogView(QPlainTextEdit* box, QObject* parent = nullptr);

  void Post(std::string_view text) override;
  // Moves what has been posted into the box; the GUI thread's queued drain calls it.
  void Drain();

 private:
  QPointer<QPlainTextEdit> box;
  QTimer drainTimer;  // GUI thread
  std::mutex mutex;
  std::string pending;
};

}  // namespace vorel
