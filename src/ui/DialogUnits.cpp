#include "ui/DialogUnits.h"

#include <QFontMetrics>

namespace vorel {

QFont FormFont(int pointSize) {
  QFont font;
  font.setFamilies({QStringLiteral("MS UI Gothic"), QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"),
                    QStringLiteral("Noto Sans CJK JP"), QStringLiteral("VL Gothic")});
  font.setPointSize(pointSize);
  return font;
}

DialogUnits::DialogUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  baseX = (metrics.horizontalAdvance(alphabet) / 26 + 1) / 2;
  baseY = metrics.height();
}

}  // namespace vorel
