// ChimeiStrip: the state of the stop-name strip without a window: its three surfaces (the frame
// Picture2, the dot strip Picture1, the glyph surface Picture3), its properties with their
// effects, drawing a name into the strip and the scroll. The widget ChimeiCtl_A shows it.
#pragma once

#include "controls/ChimeiFace.h"
#include "controls/ChimeiScroll.h"

#include <QFont>
#include <QImage>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <utility>
#include <vector>

class ChimeiStrip : private ChimeiScroll::Host {
public:
  ChimeiStrip();

  // Draws the name into the strip (an empty name clears it) and, for seven cells or more,
  // starts its scroll. Any running scroll ends first.
  void SetChimei(const QString& name);
  void DrawDot16(int32_t& x, int32_t& y, QString& text);

  uint32_t BackColor() const { return picture1Back_; }
  void setBackColor(uint32_t c);
  uint32_t ForeColor() const { return picture1Fore_; }
  void setForeColor(uint32_t c);
  int16_t Speed() const { return speed_; }
  void setSpeed(int16_t v);
  int32_t ScrollStartWait() const { return scrollStartWait_; }
  void setScrollStartWait(int32_t v);
  int16_t Mode() const { return mode_; }
  void setMode(int16_t v);
  int16_t Appearance() const { return picture2_.appearance; }
  void setAppearance(int16_t v);
  int16_t FontMode() const { return fontMode_; }
  void setFontMode(int16_t v);
  bool FontBold() const { return fontBold_; }
  void setFontBold(bool v);

  void ReadProperties(const QVariantMap& bag);
  QVariantMap WriteProperties() const;
  const QSet<QString>& changedProperties() const { return changed_; }

  const QString& name() const { return name_; }
  const QImage& stripImage() const { return picture1_; }
  // Where the passes have carried the strip, rounded to pixels (of a face drawn at the zoom).
  int stripTop() const;
  int stripTop(double zoom) const;
  // Where the strip shows: at whole dots from its start, in pixels of a face drawn at the zoom.
  int shownTop(double zoom = 1) const;
  const QImage& glyphSurface() const { return picture3_; }
  QSize frameSize() const { return picture2_.size; }
  // Paints the component of `componentSize` (pixels at `zoom`) into `face` (kept between calls).
  void composeFace(QImage& face, QSize componentSize, double zoom = 1) const;
  // Whether the frame's edge is drawn (a strip set into the board's face has none).
  bool frameEdge() const { return picture2_.edge; }
  void setFrameEdge(bool on) { picture2_.edge = on; }

  // The scroll, fed with elapsed time by whoever paces it.
  bool scrolling() const { return scroll_.running(); }
  ChimeiScroll::Phase scrollPhase() const { return scroll_.phase(); }
  double scrollPosition() const { return scroll_.top(); }
  int64_t scrollPauseLeft() const { return scroll_.pauseLeft(); }
  void advanceScroll(int64_t ms);
  // Pass lengths until the shown strip has moved by `dots` dots (ChimeiScroll::passesUntilMoved).
  int64_t passesUntilMoved(int64_t dots) const { return scroll_.passesUntilMoved(*this, dots); }
  void stopScroll() { scroll_.stop(); }

private:
  // ChimeiScroll::Host
  int16_t scrollSpeed() const override { return speed_; }
  int32_t scrollStartWait() const override { return scrollStartWait_; }
  int frameHeight() const override { return picture2_.size.height(); }
  int stripHeight() const override { return picture1_.height(); }
  void scrollStarting() override;

  // Draws one cell with its top-left dot at (x0, y0); returns the text really drawn.
  QString drawCell(int64_t x0, int64_t y0, const QString& text, const QByteArray& sjis);
  const QFont& glyphFont(const QString& face);
  int glyphAscent();
  void clearPicture1();
  void setPicture1Height(int h);
  void mark(const char* name) { changed_.insert(QString::fromLatin1(name)); }

  // Picture1: the dot strip, a persistent image; its top is the scroll position.
  QImage picture1_;
  uint32_t picture1Back_ = 0x808080;
  uint32_t picture1Fore_ = 0x00BEFF;
  // Picture2: the frame.
  ChimeiFrame picture2_;
  // Picture3: the glyph surface, white with black text, never shown.
  QImage picture3_;
  QFont picture3Font_;
  QString fontFace_;  // the face and weight picture3Font_ carries now
  bool fontFaceBold_ = false;
  int ascent_ = -1;   // its ascent on the glyph surface, -1 until measured
  std::vector<std::pair<std::pair<QString, bool>, int>> ascents_;

  int16_t speed_ = 5;
  int32_t scrollStartWait_ = 1500;
  int16_t mode_ = 0;
  int16_t fontMode_ = 0;
  bool fontBold_ = false;

  QString name_;
  QSet<QString> changed_;
  ChimeiScroll scroll_;
};
