#include "cli/ProgressBoard.h"

#include <algorithm>

namespace vorel {

namespace {

constexpr int kBarWidth = 30;

}  // namespace

class CProgressBoard::SlotView : public IProgressView {
 public:
  SlotView(CProgressBoard& board, std::size_t index) : board(board), index(index) {}

  void SetRange(int maximum) override {
    board.Update(index, [&](Line& line) { line.maximum = std::max(maximum, 1); });
  }
  bool Open() override {
    board.Update(index, [](Line& line) {
      line.open = true;
      line.position = 0;
      line.text.clear();
    });
    return true;
  }
  void SetPos(int position) override {
    board.Update(index, [&](Line& line) { line.position = std::clamp(position, 0, line.maximum); });
  }
  void SetText(const std::string& text) override {
    board.Update(index, [&](Line& line) { line.text = text; });
  }
  void Close() override {
    board.Update(index, [](Line& line) { line.open = false; });
  }
  void Pump() override {}

 private:
  CProgressBoard& board;
  std::size_t index;
};

CProgressBoard::CProgressBoard(std::ostream& terminal, const std::vector<std::string>& names, bool draw)
    : terminal(terminal), draw(draw), lines(names.size()) {
  std::size_t width = 0;
  for (const std::string& name : names) width = std::max(width, name.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    labels.push_back(names[i] + std::string(width - names[i].size(), ' '));
    slots.push_back(std::make_unique<SlotView>(*this, i));
  }
}

CProgressBoard::~CProgressBoard() { Clear(); }

IProgressView& CProgressBoard::Slot(std::size_t index) { return *slots.at(index); }

void CProgressBoard::SetFinal(std::size_t index, const std::string& text) {
  Update(index, [&](Line& line) {
    line.open = false;
    line.final = text;
  });
}

void CProgressBoard::Print(std::ostream& stream, const std::string& text) {
  std::lock_guard lock(mutex);
  Erase();
  stream << text << std::flush;
  Redraw();
}

void CProgressBoard::Clear() {
  std::lock_guard lock(mutex);
  Erase();
}

void CProgressBoard::Update(std::size_t index, const std::function<void(Line&)>& change) {
  std::lock_guard lock(mutex);
  change(lines.at(index));
  Redraw();
}

std::string CProgressBoard::Render(const Line& line, const std::string& label) const {
  // BeginProgress sets the bar before the text: a bar without its text waits for it.
  if (!line.open || line.text.empty()) return label + "  " + line.final;
  const int percent = 100 * line.position / line.maximum;
  const int filled = kBarWidth * line.position / line.maximum;
  return label + "  " + line.text + " [" + std::string(filled, '#') + std::string(kBarWidth - filled, '-') + "] " +
         std::to_string(percent) + "%";
}

void CProgressBoard::Redraw() {
  if (!draw) return;
  std::vector<std::string> now;
  for (std::size_t i = 0; i < lines.size(); ++i) now.push_back(Render(lines[i], labels[i]));
  if (now == drawn) return;  // blocks of one percent come often on a fast link
  std::string text;
  if (!drawn.empty()) text += "\x1b[" + std::to_string(drawn.size()) + "A";
  for (const std::string& line : now) text += "\r\x1b[K" + line + "\n";
  terminal << text << std::flush;
  drawn = std::move(now);
}

void CProgressBoard::Erase() {
  if (drawn.empty()) return;
  terminal << "\x1b[" << drawn.size() << "A\r\x1b[J" << std::flush;
  drawn.clear();
}

}  // namespace vorel
