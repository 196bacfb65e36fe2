#pragma once
// CMainFrame: the studio's main window. Owns menu 128 (every menu, item and command
// id of the desk), the five accelerators of table 128, the About box and the main
// view, which is its central widget. The window has a fixed size that the view sets
// (FitToView); it can be minimised but neither resized nor maximised. Closing it runs
// the view's shut-down. Lives for the whole run; GUI thread only.

#include <QMainWindow>

#include <map>
#include <memory>

class QAction;
class QMenu;

namespace app {

class CNarra_BoothView;
class HelpCenter;
struct ViewServices;

// The Help menu's demo book item (an addition to menu 128).
constexpr int kDemoBookCommand = 32900;

class CMainFrame final : public QMainWindow {
  Q_OBJECT

 public:
  // simulated: the devices are simulated (the title says so).
  CMainFrame(const ViewServices& services, bool simulated);
  ~CMainFrame() override;

  CNarra_BoothView& view() { return *view_; }
  // The menu item of a command id (nullptr when the menu has none).
  QAction* action(int commandId) const;
  // Every command id of the menu, in menu order.
  std::vector<int> commandIds() const;
  // The accelerator action of a command (Del, F6, F7, Shift+X, Shift+Z).
  QAction* accelerator(int commandId) const;

  // Sizes the frame around a view of width by height.
  void FitToView(int width, int height);
  // Runs the update handlers of every item of menu (what opening it does).
  void UpdateMenu(QMenu* menu);
  // The About box (57664); exec() unless modal is false (tests).
  void ShowAbout();
  // Help (32790): opens the help contents when the help files are installed.
  void ShowHelp();
  // Help, desktop and demo book: the help requests (the frame's help operation, F1);
  // the demo book of the Help menu (kDemoBookCommand), copied from the program's
  // data into the documents folder on first use and opened. ---------------------------
  HelpCenter& help() { return *help_; }
  void OpenDemoBook();
  // The folder the demo book is copied to (~/Documents/Moriva/demo-book).
  static QString DemoBookFolder();
  // --------------------------------------------------------------------------------
  // The title of the window for the audio choice.
  static QString Title(bool simulated);

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void BuildMenu();
  QAction* AddItem(QMenu* menu, int commandId, const char* text, const char* icon = nullptr,
                   bool checkable = false);
  void AddAccelerator(int commandId, const QKeySequence& key);

  CNarra_BoothView* view_ = nullptr;
  std::map<int, QAction*> actions_;
  std::vector<int> order_;
  std::map<int, QAction*> accelerators_;
  std::unique_ptr<HelpCenter> help_;
};

}  // namespace app
