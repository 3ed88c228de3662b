// Program: window creation and start-up.
#include "app/Program.h"

#include "app/Windows.h"
#include "console/frmCtl.h"
#include "panel/Form1.h"
#include "plugin/SeirikenPage.h"
#include "settings/frmOption.h"
#include "support/Fonts.h"

Program::Program() {
  Fonts::InstallSubstitutions();
  panel_ = std::make_unique<Form1>();
  options_ = std::make_unique<frmOption>();
  console_ = std::make_unique<frmCtl>();
  Windows::set(panel_.get(), console_.get(), options_.get());

  // The plug-in page fills the console's company list and sizes its preview area.
  SeirikenPage* page = options_->seirikenPage();
  frmCtl* console = console_.get();
  QObject::connect(page, &SeirikenPage::corpListCleared, console, &frmCtl::ClearCorpList);
  QObject::connect(page, &SeirikenPage::corpsAdded, console, &frmCtl::AddCorps);
  QObject::connect(page, &SeirikenPage::previewSizeChanged, console, &frmCtl::SetSeirikenPrevSize);
}

Program::~Program() {
  Windows::set(nullptr, nullptr, nullptr);
  console_.reset();
  options_.reset();
  panel_.reset();
}

void Program::Start() {
  panel_->Form_Load();
  panel_->show();
}
