// The looks: named colour sets that fill the existing colour settings, the default one giving
// back exactly the board's own colours.
#include "app/Program.h"
#include "settings/Looks.h"
#include "settings/SettingsRecord.h"
#include "TestSupport.h"

#include <QColor>
#include <gtest/gtest.h>

namespace {

// Every colour field the looks touch, put back from another record.
SettingsRecord withColoursOf(SettingsRecord r, const SettingsRecord& from) {
  r.degitColor.DegitBackColor = from.degitColor.DegitBackColor;
  r.degitColor.DegitBaseForeColor = from.degitColor.DegitBaseForeColor;
  r.degitColor.DegitForeColor = from.degitColor.DegitForeColor;
  r.panel.SeiriNumColor = from.panel.SeiriNumColor;
  r.chimei.ChimeiBackColor = from.chimei.ChimeiBackColor;
  r.chimei.ChimeiForeColor = from.chimei.ChimeiForeColor;
  return r;
}

QColor rgb(uint32_t bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }

}  // namespace

TEST(Looks, AreOfferedByNameWithTheDefaultFirst) {
  QStringList names;
  for (const Look& l : Looks::All()) names << l.name;
  EXPECT_EQ(names, (QStringList{QStringLiteral("既定"), QStringLiteral("LED (橙)"),
                                QStringLiteral("LED (赤)"), QStringLiteral("液晶")}));
  EXPECT_EQ(Looks::Find(QStringLiteral("LED (橙)"))->name, Looks::LedAmber);
  EXPECT_EQ(Looks::Find(QStringLiteral("ネオン")), nullptr);
}

TEST(Looks, SetOnlyTheColourSettings) {
  SettingsRecord r = SettingsRecord::DesignDefaults();
  r.dataDir.FareDataDir = QStringLiteral("/data/fares");
  r.ctl.ChimeiSpeed = 30;
  r.CellInfo[7].FillZero = 2;
  r.formPos.PanelLeft = 1500;
  for (const Look& look : Looks::All()) {
    SettingsRecord changed = r;
    Looks::Apply(look, changed);
    EXPECT_EQ(withColoursOf(changed, r), r) << look.name.toStdString();
    EXPECT_EQ(Looks::Matching(changed), &look) << look.name.toStdString();
  }
  SettingsRecord edited = r;
  Looks::Apply(*Looks::Find(Looks::LedAmber), edited);
  edited.degitColor.DegitForeColor = 0x123456;  // the user changed one colour after the look
  EXPECT_EQ(Looks::Matching(edited), nullptr);
}

TEST(Looks, DefaultGivesBackTheColoursOfAStartWithoutSettingsFile) {
  testsupport::Stubs stubs;
  testsupport::LampTestClock rideClock;
  Program program(&rideClock.clock);
  rideClock.follow(program.ride());
  program.Start();  // the test's program folder has no settings file
  const SettingsRecord fresh = program.settings();
  EXPECT_EQ(Looks::Matching(fresh), Looks::Find(Looks::Default));
  SettingsRecord r = fresh;
  Looks::Apply(*Looks::Find(Looks::LedRed), r);
  Looks::Apply(*Looks::Find(Looks::Default), r);
  EXPECT_EQ(r, fresh);
  // The design's colours, as the options dialog and the model give them.
  const Look& d = *Looks::Find(Looks::Default);
  EXPECT_EQ(d.degitBack, 0x808080u);
  EXPECT_EQ(d.degitUnlit, 0x969696u);
  EXPECT_EQ(d.degitLit, 0x72D2F8u);
  EXPECT_EQ(d.labels, (std::array<uint32_t, 3>{0x8000, 0xC000, 0xC000}));
  EXPECT_EQ(d.chimeiBack, 0x808080u);
  EXPECT_EQ(d.chimeiFore, 0x00FFFFu);
}

TEST(Looks, LedLooksReadLikeLampsBehindSmokedGlass) {
  for (const QString& name : {Looks::LedAmber, Looks::LedRed}) {
    SCOPED_TRACE(name.toStdString());
    const Look& l = *Looks::Find(name);
    const QColor back = rgb(l.degitBack), strip = rgb(l.chimeiBack);
    EXPECT_LT(std::max({back.red(), back.green(), back.blue()}), 48);
    EXPECT_LT(std::max({strip.red(), strip.green(), strip.blue()}), 48);
    // Unlit segments show, but dimly.
    EXPECT_GT(Looks::Contrast(l.degitUnlit, l.degitBack), 1.15);
    EXPECT_LT(Looks::Contrast(l.degitUnlit, l.degitBack), 2.0);
    EXPECT_GT(Looks::Contrast(l.degitLit, l.degitUnlit), 4.0);
    // The ticket numbers read on the dark glass.
    EXPECT_GT(Looks::Contrast(l.labels[0], 0x100F0E), 7.0);
  }
  const Look& amber = *Looks::Find(Looks::LedAmber);
  const QColor lit = rgb(amber.degitLit);
  EXPECT_NEAR(lit.hsvHue(), 38, 10);
  EXPECT_GT(lit.red(), 200);
  EXPECT_GE(Looks::Contrast(amber.chimeiFore, amber.chimeiBack), 7.0);
  // The default look's strip is what issue reports said: about 2.4 to 1 is too little.
  EXPECT_LT(Looks::Contrast(0x00BEFF, 0x808080), 3.0);
}
