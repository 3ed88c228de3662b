// mdlK31_000: model defaults and ticket-number label numbering of the K31 board.
#include "panel/mdlK31_000.h"

#include "controls/M_Degit.h"
#include "panel/Form1.h"
#include "support/ApiLib.h"
#include "support/Errors.h"
#include "support/Fonts.h"

#include <QLabel>
#include <stdexcept>

namespace mdlK31_000 {

void ResetAllDegit(Form1& panel) {
  for (int i = 1; i <= 50; ++i) panel.Degit(i)->ResetDegit(false);
}

void SetModelDefault(Form1& panel, int16_t& UseSeiriNumAuto,
                     std::array<uint32_t, 3>& SeiriNumColor) {
  UseSeiriNumAuto = 1;
  SeiriNumColor = {0x008000, 0x00C000, 0x00C000};
  // All three backlight states show the built-in face until the user picks pictures, lit from
  // behind at ON1 and ON2 so that the switch shows on the face, not only on the labels.
  panel.showBuiltinFace(0);
}

QString LabelOneText(int16_t mode) {
  switch (mode) {
    case 2: case 3: return QStringLiteral("な し");
    case 4: case 5: return QStringLiteral("無 券");
    case 6: case 7: return QStringLiteral("券なし");
    case 8: case 9: return QStringLiteral("券無し");
    default: return QString();
  }
}

QString NumberCaption(int k, bool zeroPad) {
  QString s = zeroPad ? QStringLiteral("%1").arg(k, 2, 10, QLatin1Char('0')) : QString::number(k);
  // Label texts are always full-width.
  for (QChar& c : s)
    if (c.unicode() >= u'0' && c.unicode() <= u'9') c = QChar(c.unicode() - u'0' + 0xFF10);
    else if (c == u'-') c = QChar(0xFF0D);
  return s;
}

void NumberLabels(LabelSink& sink, int16_t mode, int16_t zeroPad) {
  const QString first = LabelOneText(mode);
  if (mode < 2) {
    sink.setFont(1, Fonts::DigitFace);
  } else {
    sink.setFont(1, Fonts::PGothic);
    sink.setCaption(1, first);
  }
  const bool pad = zeroPad != 0;
  if (mode == 0) {
    for (int n = 1; n <= 50; ++n) sink.setCaption(n, NumberCaption(n, pad));
  } else if (mode == 1) {
    for (int k = 0; k <= 49; ++k) sink.setCaption(k + 1, NumberCaption(k, pad));
  } else if (mode >= 2 && mode <= 11) {
    const int offset = (mode % 2 == 0) ? 0 : 1;
    for (int k = 1; k <= 49; ++k) sink.setCaption(k + 1, NumberCaption(k + offset, pad));
  }
}

namespace {
class PanelLabels : public LabelSink {
public:
  explicit PanelLabels(Form1* panel) : panel_(panel) {}
  void setCaption(int label, const QString& text) override {
    QLabel* l = panel_->lblSeiriNum(label);
    if (!l) throw std::out_of_range("label");
    l->setText(text);
    // A screen reader names a fare by the ticket number shown above it, as a passenger reads
    // the board: "運賃 1" under the label 1, whatever position that is.
    QString spoken;
    for (QChar c : text) {
      if (c.isSpace()) continue;
      spoken += c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19 ? QChar(c.unicode() - 0xFF10 + u'0') : c;
    }
    if (spoken.isEmpty()) spoken = QStringLiteral("（番号なし）");
    l->setAccessibleName(QStringLiteral("整理券番号 ") + spoken);
    if (M_Degit* cell = panel_->Degit(label)) cell->setAccessibleName(QStringLiteral("運賃 ") + spoken);
  }
  void setFont(int label, const QString& face) override {
    QLabel* l = panel_->lblSeiriNum(label);
    if (!l) throw std::out_of_range("label");
    QFont f = l->font();
    f.setFamily(face);
    l->setFont(f);
  }

private:
  Form1* panel_;
};
}  // namespace

void SeirikenNumSet(Form1& panel, const int16_t& mode, const int16_t& zeroPad) {
  try {
    PanelLabels sink(&panel);
    NumberLabels(sink, mode, zeroPad);
  } catch (const std::exception& e) {
    const BoardError error = BoardError::of(ErrorNo::SubscriptRange);
    ApiLib::MsgBox(QStringLiteral("エラーです！\r\n\r\nコード：%1\r\n\r\n内容：%2\r\n\r\n"
                                  "モジュール：IniIO-SeirikenNumSet( )")
                       .arg(error.number)
                       .arg(error.description),
                   ApiLib::MsgButtons::Ok, ApiLib::MsgIcon::Critical, QStringLiteral("エラー！"));
  }
}

}  // namespace mdlK31_000
