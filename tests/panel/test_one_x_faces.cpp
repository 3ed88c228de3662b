// At zoom 1 every face the board paints is exactly the picture it was before faces could be
// drawn larger: digit cells of each size and style, strips of each border, the built-in panel
// face and the whole panel. The pictures in tests/data/faces_1x were taken before the zoom
// existed; K31_FACES_OUT=<folder> writes the current ones there to look at or to renew them.
#include "controls/ChimeiCtl_A.h"
#include "controls/DegitFace.h"
#include "controls/M_Degit.h"
#include "panel/Form1.h"
#include "panel/PanelFace.h"

#include <QDir>
#include <QImage>
#include <functional>
#include <gtest/gtest.h>

namespace {

QImage digitFace(int16_t keta, int16_t size, int16_t style, bool bold, int spacing,
                 const char* text, uint32_t back = 0x808080, uint32_t unlit = 0x969696,
                 uint32_t lit = 0x72D2F8) {
  DegitFaceSpec s;
  s.keta = keta;
  s.degitSize = size;
  s.degitStyle = style;
  s.bold = bold;
  s.spacing = spacing;
  s.backColor = back;
  s.baseForeColor = unlit;
  s.degitForeColor = lit;
  s.shownText = QString::fromUtf8(text);
  return RenderDegitFace(s);
}

QImage stripFace(const char* name, int16_t appearance, uint32_t back = 0x808080,
                 uint32_t fore = 0x00BEFF) {
  ChimeiCtl_A strip;
  strip.resize(37, 196);
  strip.setBackColor(back);
  strip.setForeColor(fore);
  if (appearance != 1) strip.setAppearance(appearance);
  strip.SetChimei(QString::fromUtf8(name));
  return strip.face();
}

QImage panelFace() {
  Form1 panel;
  panel.setPicture(QPixmap::fromImage(BuiltinPanelFace()));
  for (int i = 1; i <= 50; ++i) panel.Degit(i)->setValue(i % 7 == 0 ? 0 : 160 + 10 * i);
  panel.ChimeiCtl()->SetChimei(QStringLiteral("市役所前"));
  panel.ShapeRegion();
  return panel.grabFace();
}

struct FaceRow {
  const char* file;
  std::function<QImage()> make;
};

const FaceRow kFaces[] = {
    {"degit_default_120", [] { return digitFace(4, 0, 0, true, 0, " 120"); }},
    {"degit_lamp_test", [] { return digitFace(4, 0, 0, true, 0, "8888"); }},
    {"degit_blank", [] { return digitFace(4, 0, 0, true, 0, ""); }},
    {"degit_square_minus", [] { return digitFace(4, 0, 1, true, 0, " -50"); }},
    {"degit_leaning_large", [] { return digitFace(4, 1, 2, true, 0, "E 12"); }},
    {"degit_size2_thin_spaced", [] { return digitFace(3, 2, 0, false, 1, "907"); }},
    {"degit_size3_clock", [] { return digitFace(2, 3, 0, true, 0, "59"); }},
    {"degit_dark", [] { return digitFace(4, 0, 0, true, 0, "1230", 0x080A0C, 0x0A1A28, 0x1496FF); }},
    {"strip_one_cell", [] { return stripFace("東", 1); }},
    {"strip_six_cells_flat", [] { return stripFace("ラーメン横丁", 0); }},
    {"strip_turned_marks", [] { return stripFace("（新）→駅前。", 1, 0x06080A, 0x1EA0FF); }},
    {"strip_long_name", [] { return stripFace("県立中央病院前北口バスターミナル", 1); }},
    {"panel_builtin_face", [] { return BuiltinPanelFace(); }},
    {"panel_whole", panelFace},
};

QString goldenPath(const char* file) {
  return QStringLiteral(K31_TEST_DATA "/faces_1x/%1.png").arg(QLatin1String(file));
}

}  // namespace

TEST(OneTimesFaces, AreThePicturesTheyWereBeforeZoom) {
  const QByteArray out = qgetenv("K31_FACES_OUT");
  if (!out.isEmpty()) QDir().mkpath(QString::fromLocal8Bit(out));
  for (const FaceRow& row : kFaces) {
    SCOPED_TRACE(row.file);
    const QImage now = row.make().convertToFormat(QImage::Format_ARGB32);
    if (!out.isEmpty())
      now.save(QString::fromLocal8Bit(out) + QLatin1Char('/') + QLatin1String(row.file) +
               QStringLiteral(".png"));
    const QImage golden = QImage(goldenPath(row.file)).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(golden.isNull()) << "missing " << goldenPath(row.file).toStdString();
    ASSERT_EQ(now.size(), golden.size());
    int differing = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < now.height(); ++y)
      for (int x = 0; x < now.width(); ++x)
        if (now.pixel(x, y) != golden.pixel(x, y)) {
          if (!differing) first = QPoint(x, y);
          ++differing;
        }
    EXPECT_EQ(differing, 0) << "first at " << first.x() << "," << first.y();
  }
}
