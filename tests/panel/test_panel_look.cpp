// The board's look on the face: the strip sits behind the glass without an edge of its own in
// every look, a lit segment's glow can be seen, and the backlight's ON1 and ON2 light the
// built-in face, not only the ticket-number labels.
#include "app/Program.h"
#include "console/frmCtl.h"
#include "controls/ChimeiCtl_A.h"
#include "controls/DegitFace.h"
#include "panel/Form1.h"
#include "panel/PanelFace.h"
#include "panel/PanelLayout.h"
#include "settings/Looks.h"
#include "settings/SettingsRecord.h"
#include "support/ApiLib.h"
#include "TestSupport.h"

#include <QRadioButton>
#include <gtest/gtest.h>
#include <algorithm>

namespace {

double meanGrey(const QImage& img, const QRect& r) {
  double sum = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) sum += qGray(img.pixel(x, y));
  return sum / (r.width() * r.height());
}

TEST(PanelLook, TheStripHasNoEdgeOfItsOwnInAnyLook) {
  testsupport::Stubs stubs;
  Program program;
  ChimeiCtl_A& strip = *program.panel().ChimeiCtl();
  for (const Look& look : Looks::All()) {
    SCOPED_TRACE(look.name.toStdString());
    strip.setBackColor(look.chimeiBack);
    strip.setForeColor(look.chimeiFore);
    strip.SetChimei(QStringLiteral("東"));
    const QImage face = strip.face().convertToFormat(QImage::Format_RGB32);
    const QSize frame = strip.frameSize();
    const QRgb back = ApiLib::ColorFromBgr(look.chimeiBack).rgb() | 0xFF000000u;
    // The two outer lines all round are the frame's colour, no light or dark edge.
    int edge = 0;
    for (int y = 0; y < frame.height(); ++y)
      for (int x = 0; x < frame.width(); ++x)
        if (x < 2 || y < 2 || x >= frame.width() - 2 || y >= frame.height() - 2)
          edge += (face.pixel(x, y) | 0xFF000000u) != back;
    EXPECT_EQ(edge, 0);
  }
}

TEST(PanelLook, ALitSegmentsGlowCanBeSeen) {
  for (const Look& look : Looks::All()) {
    SCOPED_TRACE(look.name.toStdString());
    DegitFaceSpec s;
    s.backColor = look.degitBack;
    s.baseForeColor = look.degitUnlit;
    s.degitForeColor = look.degitLit;
    s.shownText = QStringLiteral(" 480");
    s.zoom = 2;
    const QImage with = RenderDegitFace(s);
    s.glow = false;
    const QImage without = RenderDegitFace(s);
    int most = 0;
    for (int y = 0; y < with.height(); ++y)
      for (int x = 0; x < with.width(); ++x) {
        const QRgb a = with.pixel(x, y), b = without.pixel(x, y);
        most = std::max({most, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                         std::abs(qBlue(a) - qBlue(b))});
      }
    EXPECT_GE(most, 40);
  }
}

TEST(PanelLook, TheBacklightLightsTheBuiltInFace) {
  testsupport::Stubs stubs;
  {
    Program program;
    program.Start();
    program.settings().panel.PanelManual = 0;
    Form1& panel = program.panel();
    if (QScreen* big = testsupport::BigScreen()) panel.moveToScreen(big);
    const QRect glass = PanelLayout::CellRect(1).united(PanelLayout::CellRect(50));
    for (int zoom : {1, 2}) {
      SCOPED_TRACE(zoom);
      panel.setZoom(zoom);
      if (panel.zoom() != zoom) continue;  // no screen for it
      double last = -1;
      for (int level : {0, 1, 2}) {
        program.console().Option4(level)->setChecked(true);
        program.console().Option4_Click(level);
        const QImage face = panel.grabFace().convertToFormat(QImage::Format_RGB32);
        // The glass left of the grid, where only the face shows.
        const QRect gap = PanelLayout::Zoomed(
            QRect(PanelLayout::LabelRect(1).left() - 8, glass.top(), 6, glass.height()), zoom);
        const double grey = meanGrey(face, gap);
        EXPECT_GT(grey, last + 6) << level;
        last = grey;
      }
    }
    // Drawn anew at the zoom, like the face switched off.
    EXPECT_EQ(panel.picture().toImage(), BuiltinPanelFace(1, 2));
  }
}

}  // namespace
