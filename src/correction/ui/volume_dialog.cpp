/*
 * Builds a dialog around a list of amplification factors and turns the chosen row into a number
 * the caller reads afterwards. One table supplies both the texts and the values, so the row index
 * is the sole link between what is shown and what is returned. The OK button and a double click
 * both end in OnOk, which stores the value before it accepts; if it finds no valid row, it reports
 * an error and the dialog stays open.
 */
#include "correction/ui/volume_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/reporter.h"

namespace correction {
namespace {

struct Factor {
  const char* text;
  float value;
};
// The order here is the row order of the list, so ×1.0 must stay at index 6 to match kPreselected.
// More entries than kFactorCount fail to compile, but fewer would leave rows with a null text and
// the value 0.0, which is silence.
constexpr Factor kFactors[CVolumeDialog::kFactorCount] = {
    {"×2.0", 2.0f}, {"×1.5", 1.5f}, {"×1.4", 1.4f}, {"×1.3", 1.3f}, {"×1.2", 1.2f},
    {"×1.1", 1.1f}, {"×1.0", 1.0f}, {"×0.9", 0.9f}, {"×0.8", 0.8f}, {"×0.7", 0.7f},
    {"×0.6", 0.6f}, {"×0.5", 0.5f}, {"×0.0", 0.0f}};

void Error(base::c_reporter& reporter, const char* text) {
  reporter.Ask(text, platform::Icon::Stop, platform::Buttons::Ok, platform::Answer::Ok);
}

}  // namespace

// Leaves factor untouched when it returns false. Row 3 gives 1.3f; rows -1 and 13 are refused.
bool CVolumeDialog::FactorOf(int row, float& factor) {
  if (row < 0 || row >= kFactorCount) return false;
  factor = kFactors[row].value;
  return true;
}

const char* CVolumeDialog::FactorText(int row) {
  return row >= 0 && row < kFactorCount ? kFactors[row].text : "";
}

CVolumeDialog::CVolumeDialog(const std::string& selectionText, base::c_reporter& reporter,
                             QWidget* parent)
    : QDialog(parent), m_Reporter(reporter) {
  setObjectName(QStringLiteral("dialog%1").arg(kId));
  setWindowTitle(QString::fromUtf8("音圧増幅"));
  // The object name is "c" plus the number, such as "c1128"; control() finds a widget by exactly
  // this name.
  auto label = [this](int id, const std::string& text) {
    auto* l = new QLabel(QString::fromStdString(text), this);
    l->setObjectName(QStringLiteral("c%1").arg(id));
    l->setAccessibleName(l->text());
    return l;
  };
  auto* root = new QVBoxLayout(this);
  root->addWidget(label(1128, selectionText));
  root->addWidget(label(1129, "増幅率を選択して、OKボタンを押してください。"));
  auto* row = new QHBoxLayout;
  QLabel* caption = label(1123, "増幅率：");
  row->addWidget(caption, 0, Qt::AlignTop);

  // A list in columns of 80 pixels, filled top to bottom.
  m_List = new QListWidget(this);
  m_List->setObjectName(QStringLiteral("c1130"));
  m_List->setAccessibleName(QString::fromUtf8("増幅率"));
  m_List->setFlow(QListView::TopToBottom);
  m_List->setWrapping(true);
  m_List->setResizeMode(QListView::Adjust);
  m_List->setSelectionMode(QAbstractItemView::SingleSelection);
  const int rowHeight = m_List->fontMetrics().height() + 4;
  m_List->setGridSize(QSize(80, rowHeight));
  for (const Factor& f : kFactors) m_List->addItem(QString::fromUtf8(f.text));
  // Room for three columns of five rows: ×2.0 to ×1.2, ×1.1 to ×0.7, then ×0.6 to ×0.0.
  m_List->setFixedSize(80 * 3 + 8, rowHeight * 5 + 8);
  // Must follow the filling of the list, since an empty list has no row to select.
  m_List->setCurrentRow(kPreselected);
  caption->setBuddy(m_List);
  row->addWidget(m_List);
  row->addStretch();
  root->addLayout(row);
  root->addWidget(label(1132, "※ノイズも増幅され、音質が低下しますので十分ご注意ください。"));
  root->addWidget(label(1125, "数字は倍率を表しています。"));
  root->addWidget(label(1131,
                        "×2.0は音圧を2倍に増幅、×0.5は音圧を半分に減圧します。\n"
                        "×0.0は完全無音化を行います。"));

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  m_Ok = new QPushButton(QString::fromUtf8("OK(&O)"), this);
  m_Ok->setObjectName(QStringLiteral("c1126"));
  m_Ok->setDefault(true);
  m_Cancel = new QPushButton(QString::fromUtf8("ｷｬﾝｾﾙ(&C)"), this);
  m_Cancel->setObjectName(QStringLiteral("c1127"));
  for (QPushButton* b : {m_Ok, m_Cancel}) {
    b->setAccessibleName(b->text().remove('&'));
    buttons->addWidget(b);
  }
  root->addLayout(buttons);
  connect(m_Ok, &QPushButton::clicked, this, &CVolumeDialog::OnOk);
  connect(m_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  // A double click on a row is OK on that row.
  connect(m_List, &QListWidget::itemDoubleClicked, this, [this] { OnOk(); });
  m_List->setFocus();
}

// Reads the selection, not the current row, because a list can have a current row that is not
// selected.
int CVolumeDialog::selectedRow() const {
  const QList<QListWidgetItem*> items = m_List->selectedItems();
  return items.size() == 1 ? m_List->row(items.front()) : -1;
}

QWidget* CVolumeDialog::control(int id) const {
  return findChild<QWidget*>(QStringLiteral("c%1").arg(id));
}

void CVolumeDialog::OnOk() {
  const int row = selectedRow();
  if (row < 0) {
    // The list always holds a selection; without one nothing is edited.
    Error(m_Reporter, "OnButtonAmpFacterOk_error");
    return;
  }
  float factor = 1.0f;
  if (!FactorOf(row, factor)) {
    Error(m_Reporter, "GetAmpFacter_error");
    return;
  }
  // Stored before accept(), so factor() is already right when the caller resumes. After Cancel it
  // keeps its initial 1.0.
  m_Factor = factor;
  accept();
}

}  // namespace correction
