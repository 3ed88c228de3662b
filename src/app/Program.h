// Program: creates the board's three windows and runs the panel's start-up.
#pragma once

#include <memory>

class Form1;
class frmCtl;
class frmOption;

class Program {
public:
  Program();
  ~Program();
  // Runs Form_Load and shows the panel, as the board does when it is switched on.
  void Start();

  Form1& panel() { return *panel_; }
  frmCtl& console() { return *console_; }
  frmOption& options() { return *options_; }

private:
  std::unique_ptr<Form1> panel_;
  std::unique_ptr<frmOption> options_;
  std::unique_ptr<frmCtl> console_;
};
