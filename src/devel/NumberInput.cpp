#include "devel/NumberInput.h"

namespace vorel {

namespace {

int HexDigit(QChar c) {
  if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) return c.unicode() - '0';
  if (c >= QLatin1Char('a') && c <= QLatin1Char('f')) return c.unicode() - 'a' + 10;
  if (c >= QLatin1Char('A') && c <= QLatin1Char('F')) return c.unicode() - 'A' + 10;
  return -1;
}

qsizetype SkipBlanks(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && text[i].isSpace()) ++i;
  return i;
}

}  // namespace

std::uint32_t ReadHexField(const QString& text) {
  qsizetype i = SkipBlanks(text);
  if (i + 1 < text.size() && text[i] == QLatin1Char('0') && (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X')))
    i += 2;
  std::uint32_t value = 0;
  for (; i < text.size() && HexDigit(text[i]) >= 0; ++i) value = value * 16 + static_cast<std::uint32_t>(HexDigit(text[i]));
  return value;
}

std::uint32_t ReadDecimalField(const QString& text) {
  std::uint32_t value = 0;
  for (qsizetype i = SkipBlanks(text); i < text.size() && text[i].isDigit(); ++i)
    value = value * 10 + static_cast<std::uint32_t>(text[i].digitValue());
  return value;
}

}  // namespace vorel
