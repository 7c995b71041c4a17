#pragma once
// The progress of several ports at once on a terminal: one line per port, each with
// the operation text and a bar, redrawn in place below whatever has been printed.
// Every port's worker reports through its own slot; one lock orders all drawing.

#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "device/OperationSeams.h"

namespace vorel {

class CProgressBoard {
 public:
  // Draws on `terminal` only when `draw` is set; Print works either way.
  CProgressBoard(std::ostream& terminal, const std::vector<std::string>& labels, bool draw);
  ~CProgressBoard();
  CProgressBoard(const CProgressBoard&) = delete;
  CProgressBoard& operator=(const CProgressBoard&) = delete;

  IProgressView& Slot(std::size_t index);
  // What the slot's line shows once its port has ended ("ok", "failed (1)").
  void SetFinal(std::size_t index, const std::string& text);
  // Writes `text` to `stream` (which may be the terminal) above the bars, whole.
  void Print(std::ostream& stream, const std::string& text);
  // Takes the bars off the terminal.
  void Clear();

 private:
  class SlotView;
  struct Line {
    std::string text;
    int maximum = 100;
    int position = 0;
    bool open = false;
    std::string final;
  };

  void Update(std::size_t index, const std::function<void(Line&)>& change);
  std::string Render(const Line& line, const std::string& label) const;
  void Redraw();   // with the lock held
  void Erase();    // with the lock held

  std::ostream& terminal;
  const bool draw;
  std::vector<std::string> labels;  // padded to one width
  std::vector<Line> lines;
  std::vector<std::unique_ptr<SlotView>> slots;
  std::mutex mutex;
  std::vector<std::string> drawn;  // the lines on the terminal now
};

}  // namespace vorel
