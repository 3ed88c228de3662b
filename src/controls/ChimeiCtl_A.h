// ChimeiCtl_A: the vertical dot-matrix stop-name strip. It owns three surfaces: the frame
// (Picture2), the dot strip that moves inside it (Picture1) and the hidden glyph surface
// (Picture3). Names are drawn once into the strip image; a long name scrolls by a frame timer
// that only moves the finished strip.
#pragma once

#include "controls/ChimeiFace.h"
#include "controls/ChimeiScroll.h"

#include <QFont>
#include <QImage>
#include <QSet>
#include <QTimer>
#include <QVariantMap>
#include <QWidget>
#include <cstdint>

class ChimeiCtl_A : public QWidget, private ChimeiScroll::Host {
  Q_OBJECT
public:
  explicit ChimeiCtl_A(QWidget* parent = nullptr);

  void SetChimei(const QString& name);
  void DrawDot16(int32_t& x, int32_t& y, QString& text);
  void Refresh();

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

  // The container's design data, by persisted name; a property at its default is not stored.
  void ReadProperties(const QVariantMap& bag);
  QVariantMap WriteProperties() const;
  // Properties set since creation, by persisted name (the container saves what changed).
  const QSet<QString>& changedProperties() const { return changed_; }

  const QString& currentName() const { return name_; }

  // The surfaces, for tests and previews: the dot strip, the glyph surface, the frame.
  const QImage& stripImage() const { return picture1_; }
  int stripTop() const;  // the strip's top in the frame, in whole pixels
  const QImage& glyphSurface() const { return picture3_; }
  QSize frameSize() const { return picture2_.size; }
  // The painted face: frame and strip at its current position, composed into a kept image.
  const QImage& face() const;

  // The scroll: its clock (nullptr restores the system clock), its state and one timer frame.
  void setScrollClock(const ScrollClock* clock);
  bool scrolling() const { return scroll_.running(); }
  ChimeiScroll::Phase scrollPhase() const { return scroll_.phase(); }
  double scrollPosition() const { return scroll_.top(); }
  void scrollFrame();
  static constexpr int FrameIntervalMs = 16;
  // A frame that comes late (the program was busy) moves the strip by this much time at most,
  // so it resumes where it stood rather than jumping.
  static constexpr int MaxFrameMs = 200;

protected:
  void paintEvent(QPaintEvent*) override;

private:
  // ChimeiScroll::Host
  int16_t scrollSpeed() const override { return speed_; }
  int32_t scrollStartWait() const override { return scrollStartWait_; }
  int frameHeight() const override { return picture2_.size.height(); }
  int stripHeight() const override { return picture1_.height(); }
  void scrollStarting() override;

  void clearPicture1();
  void setPicture1Height(int h);
  void stopScroll();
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
  mutable QImage face_;

  int16_t speed_ = 5;
  int32_t scrollStartWait_ = 1500;
  int16_t mode_ = 0;
  int16_t fontMode_ = 0;
  bool fontBold_ = false;

  QString name_;
  QSet<QString> changed_;

  ChimeiScroll scroll_;
  QTimer frameTimer_;
  const ScrollClock* clock_ = nullptr;
  int64_t lastFrameMs_ = 0;
};
