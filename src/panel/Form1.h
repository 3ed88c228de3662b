// Form1: the panel window: the simulated board with its fifty fare cells, their ticket-number
// labels, the stop-name strip and the clock. It knows no other window: the owner (app/Program)
// drives it through the operations below and hears it through its signals.
#pragma once

#include "controls/DegitModel.h"
#include "support/Clock.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QWidget>
#include <array>
#include <utility>
#include <vector>

class M_Degit;
class ChimeiCtl_A;
class QAction;
class QMenu;
class QScreen;

// What the options dialog sets on the panel: the labels, every digit's colours and the strip.
struct PanelLook {
  bool labelsVisible = true;
  int16_t labelMode = 0;     // the twelve numbering modes
  int16_t labelZeroPad = 0;
  QColor labelColor;
  uint32_t degitBack = 0, degitBaseFore = 0, degitFore = 0;  // 0x00BBGGRR
  uint32_t stripBack = 0, stripFore = 0;
  int16_t stripFontMode = -1;
  bool stripBold = false;
};

// What each fare cell keeps in the settings file.
struct CellSetting {
  int16_t Shift = 0, ZeroMode = 0, FillZero = 0;
};

class Form1 : public QWidget {
  Q_OBJECT
public:
  explicit Form1(QWidget* parent = nullptr);

  // ---- what the console and the options ask of the board, through the owner ------------------
  // Every segment of the fifty fare cells lit (route setting's lamp test); then all showing 0.
  void lampTest();
  void showZeros();
  void showCell(int cell, const DegitValue& value);
  void showChimei(const QString& name);
  // Display clear: strip, cells and clock dark; off again, the clock runs where there is one.
  void setDisplayCleared(bool cleared);
  void setScroll(int16_t speed, int32_t startWait);
  // The backlight: a built-in face (0..2) or a user's picture, and the labels' colour.
  void showBuiltinFace(int index);
  void showPictureFace(const QImage& picture);
  void setLabelColor(const QColor& color);
  void applyLook(const PanelLook& look);
  // The settings file's part of the cells: their entries and colours, each cell blank.
  void applyCellSettings(const std::array<CellSetting, 50>& cells, uint32_t back,
                         uint32_t baseFore, uint32_t fore, uint32_t stripBack,
                         uint32_t stripFore);
  std::array<CellSetting, 50> cellSettings() const;

  M_Degit* Degit(int i) const { return degit_[size_t(i)]; }           // 0..50, 0 hidden
  QLabel* lblSeiriNum(int i) const { return labels_[size_t(i)]; }     // 0..50, 0 hidden
  M_Degit* TimeDegit(int i) const { return timeDegit_[size_t(i)]; }   // 0 hours, 1 minutes
  ChimeiCtl_A* ChimeiCtl() const { return chimei_; }
  ClockTimer* Timer1() { return &timer1_; }
  // The clock the panel's timers run on (the board's; until it is set, a wall clock of its
  // own): the clock digits' timer and the strip's roll.
  void setClock(Clock& clock);
  // The picture of each backlight state: the built-in face with the backlight OFF, ON1 or ON2,
  // each drawn the first time it is asked for.
  const QPixmap& imgRes(int i) const { return builtinFace(i); }
  const QPixmap& builtinFace(int backlight) const;

  // The window's background picture (the panel face), drawn from the top-left.
  void setPicture(const QPixmap& picture);
  const QPixmap& picture() const;

  // The window's position in twips, for the settings file.
  void GetFormInfo(int32_t& PanelLeft, int32_t& PanelTop) const;
  void SetFormInfo(int32_t PanelLeft, int32_t PanelTop);
  void DeleteRgn();
  void Degit_DblClick(int index);
  void Timer1_Timer();
  // Gives the window its rounded shape (corner ellipse 12 px).
  void ShapeRegion();

  // What a fresh panel looks like: for screenshots and tests.
  QImage grabFace();

  // Showing the board big. The zoom is a whole factor 1..6 at which every part is drawn anew;
  // in full screen the panel alone fills its monitor, at the largest factor that fits, centred
  // on black, and the zoom chosen before comes back when it ends. "画面に合わせる" (fit) draws
  // the board at the largest factor, whole or not, that fits: the monitor in full screen, the
  // screen's free area in a window.
  int zoom() const { return zoom_; }   // the whole part of the factor drawn
  double scale() const { return scale_; }  // the factor drawn
  void setZoom(int zoom);
  // The zoom outside full screen (the one full screen comes back to).
  int windowedZoom() const { return fullScreen_ ? normalZoom_ : zoom_; }
  bool fitToScreen() const { return fit_; }
  void setFitToScreen(bool on);
  bool fullScreenBoard() const { return fullScreen_; }
  void setFullScreenBoard(bool on);
  // Moves the panel to another monitor, keeping its place on the screen as far as it fits.
  void moveToScreen(QScreen* screen);
  // The monitor the panel is on (the primary one when it is on none).
  QScreen* boardScreen() const;
  // Where the board lies in the window: all of it, or the centred board in full screen.
  QRect boardRect() const;
  // The menu the right button opens on the board's face (built anew each time).
  QMenu* buildContextMenu();

signals:
  // The zoom, full screen or monitor changed; the display settings are kept from these.
  void displayChanged();
  // The board has been painted once: a start that got this far can keep how it shows.
  void firstPainted();
  // A cell's own settings dialog opens (true) and closes (false): the console waits meanwhile.
  void cellDialogOpen(bool open);
  // The window manager (Alt+F4, a task bar's close) asks the panel to close. The panel never
  // closes on its own: the board ends only through the console's quit question.
  void closeRequested();

protected:
  void closeEvent(QCloseEvent*) override;
  void paintEvent(QPaintEvent*) override;
  void paintFace(const QRegion& region);
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void contextMenuEvent(QContextMenuEvent*) override;

private:
  std::array<M_Degit*, 51> degit_{};
  std::array<QLabel*, 51> labels_{};
  std::array<M_Degit*, 2> timeDegit_{};
  ChimeiCtl_A* chimei_ = nullptr;
  QPixmap picture_;
  // The built-in face shown (0 to 2), or -1 where picture_ is a user's picture.
  int builtinShown_ = -1;
  RealClock ownClock_;
  ClockTimer timer1_{ownClock_};
  // The clock digits' timer runs only where they show, and not while the display is cleared.
  void followClock();
  bool cleared_ = false;
  bool regionSet_ = false;
  bool dragging_ = false;
  QPoint dragOffset_;

  // Places every part at the zoom (and, in full screen, centred in the window).
  void layoutBoard();
  const QPixmap& zoomedPicture();
  void keepOnScreen();
  // A monitor went away: a panel on it comes back in a window on the primary screen.
  void screenGone(QScreen* gone);
  // The largest whole zoom at which the panel in a window fits its screen's free area.
  int largestWindowedZoom() const;
  // The factor that fits now: the monitor in full screen, the free area in a window.
  double fitScale() const;
  void setScale(double scale);
  int zoom_ = 1;
  double scale_ = 1;
  bool fit_ = false;
  bool fullScreen_ = false;
  bool painted_ = false;
  QScreen* fullScreenOn_ = nullptr;  // the monitor full screen covers, compared only
  int normalZoom_ = 1;   // the zoom to come back to from full screen
  QPoint normalPos_;
  QPoint origin_;        // the board's top-left in the window
  // The built-in faces at one to one, made only when asked for: the window draws the face
  // straight onto itself at the size shown, and only other pictures are scaled.
  mutable std::array<QPixmap, 3> builtin_;
  // A user's picture, as the panel shows it (cut to the panel's size), by the picture it came
  // from: showing the same picture again makes nothing anew.
  std::vector<std::pair<qint64, QPixmap>> userFaces_;
  // The user's pictures scaled to the factor now, one a backlight state at most, each at most
  // the board's own size; a new factor lets the others go.
  struct ZoomedFace {
    qint64 key;
    double scale;
    QPixmap pixmap;
  };
  std::vector<ZoomedFace> zoomed_;
  QAction* zoomInAction_ = nullptr;
  QAction* zoomOutAction_ = nullptr;
  QAction* zoomResetAction_ = nullptr;
  QAction* fitAction_ = nullptr;
  QAction* fullScreenAction_ = nullptr;
  QAction* leaveFullScreenAction_ = nullptr;
};
