#pragma once
// CProofScreenDlg: the proofreading screen, a top-level window of its own that hosts
// the proofreading control (control 1058). Its title is its mode (校正票一覧画面,
// 校正票追加画面, 校正票編集画面): other code finds the screen by these titles. It takes
// the time message (and 5122 alike), reads what the desk left in the link's block and
// makes the control's calls; Escape and the close button go back from the form to the
// list, or hide the screen; Enter reaches the control as Ctrl+Enter; Alt with a, d, e,
// f, g, q, s or w is a desk key.
//
// Made by the main view on first need (hidden), hidden between uses, destroyed when a
// file without notes is opened, before its notes are deleted and at shut-down. GUI
// thread only.

#include <QDialog>

#include "proofread/proofread_file_map.h"
#include "proofread/ui/ctl_proofread.h"

namespace proofread {

class ProofTimeEvent;

class CProofScreenDlg final : public QDialog, public TimeMessageTarget {
  Q_OBJECT

 public:
  CProofScreenDlg(CProofreadFileMap& bridge, TimeMessageTarget* frame, ControlHooks hooks);
  ~CProofScreenDlg() override;

  static QString Title(int mode);
  // The client size of a mode (the window manager adds its caption).
  static QSize ModeSize(int mode);

  C_ctlProofread& control() { return *m_Control; }
  // The mode that the title says.
  int mode() const;

  // TimeMessageTarget: posted to this window.
  void PostTimeMessage(uint32_t message, int32_t wParam, int32_t lParam) override;
  // What the window procedure does with the time message or 5122.
  void HandleTimeMessage(int32_t wParam, int32_t lParam);
  // The close button and Escape.
  void CloseScreen();

  void accept() override {}  // Enter never closes the screen
  void reject() override { CloseScreen(); }

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void EnterMode(int mode);

  CProofreadFileMap& m_Bridge;
  C_ctlProofread* m_Control = nullptr;
};

}  // namespace proofread
