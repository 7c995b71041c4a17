#include "ui/ConfigSettingsDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "config/ConfigValues.h"
#include "ui/DialogUnits.h"

namespace vorel {

namespace {

QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Settings whose meaning has a well-known Japanese term, by the names gputils and the data sheets use.
struct JapaneseTerm {
  std::string_view names[6];
  const char* term;
};
constexpr JapaneseTerm kTerms[] = {
    {{"FOSC", "OSC", "FOS"}, "発振器"},
    {{"FPR"}, "一次発振器モード"},
    {{"FCKSM"}, "クロック切り替え"},
    {{"WDTE", "WDT", "WDTEN", "FWDTEN"}, "ウォッチドッグタイマー"},
    {{"WDTPS", "FWPSA", "FWPSB"}, "ウォッチドッグ プリスケーラー"},
    {{"PWRTE", "PWRT", "FPWRT"}, "パワーアップタイマー"},
    {{"BOREN", "BODEN", "BOR"}, "ブラウンアウトリセット"},
    {{"BORV"}, "ブラウンアウト電圧"},
    {{"MCLRE", "MCLREN"}, "MCLR端子"},
    {{"CP", "GCP", "CP0", "CP1", "CP2", "CP3"}, "コードプロテクト"},
    {{"CPD"}, "データEEPROMプロテクト"},
    {{"CPB"}, "ブートブロック プロテクト"},
    {{"LVP"}, "低電圧プログラミング"},
    {{"DEBUG"}, "デバッガー"},
    {{"WRT", "GWRP", "WRT0", "WRT1", "WRT2", "WRT3"}, "書き込みプロテクト"},
    {{"STVR", "STVREN"}, "スタックオーバーフローリセット"},
    {{"FCMEN"}, "フェイルセーフクロックモニター"},
};

// A drop-down item's data: the option's index, or -1 for bits the table does not know.
constexpr int kUnknownBits = -1;

}  // namespace

QString CConfigSettingsDlg::SettingLabel(std::string_view settingName) {
  for (const JapaneseTerm& term : kTerms)
    for (std::string_view name : term.names)
      if (!name.empty() && name == settingName) return QString::fromUtf8(term.term) + " (" + Text(settingName) + ")";
  return Text(settingName);
}

CConfigSettingsDlg::CConfigSettingsDlg(const ChipSettings& chip, MemoryImage& image, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      image(image) {
  setWindowTitle(QString::fromUtf8("コンフィギュレーション設定"));
  setFont(FormFont());
  auto* rowsWidget = new QWidget;
  auto* form = new QFormLayout(rowsWidget);
  rows.reserve(chip.settings.size());
  for (const ConfigSetting& setting : chip.settings) AddRow(setting, *form);

  auto* scroll = new QScrollArea(this);
  scroll->setWidget(rowsWidget);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
  buttons->addButton(QString::fromUtf8("キャンセル"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(scroll);
  layout->addWidget(buttons);
  // Every row in view where the screen allows; a PIC18F's thirty rows scroll.
  const DialogUnits units(font());
  const QSize rowsSize = rowsWidget->sizeHint();
  const int scrollBar = scroll->verticalScrollBar()->sizeHint().width();
  resize(rowsSize.width() + scrollBar + units.X(14),
         std::min(rowsSize.height() + buttons->sizeHint().height() + units.Y(21), units.Y(420)));
}

void CConfigSettingsDlg::AddRow(const ConfigSetting& setting, QFormLayout& form) {
  std::size_t element = 0;
  ConfigElementIndex(*image.Layout(), setting.address, element);
  const std::vector<SettingValue> held = DecodeElement(ChipSettings{.device = {}, .settings = {&setting, 1}},
                                                       *image.Layout(), element, image.ConfigAt(element));
  const SettingValue value = held.empty() ? SettingValue{.setting = &setting} : held.front();

  auto* selector = new QComboBox;
  selector->setObjectName(Text(setting.name));
  if (!value.option) selector->addItem(QStringLiteral("0x") + QString::number(value.bits, 16).toUpper() + "?", kUnknownBits);
  for (std::size_t i = 0; i < setting.options.size(); ++i) {
    const ConfigOption& option = setting.options[i];
    if (FindOption(setting, option.name) != &option) continue;  // a second pattern of the same value
    selector->addItem(Text(option.name), static_cast<int>(i));
    selector->setItemData(selector->count() - 1, Text(option.description), Qt::ToolTipRole);
  }
  if (value.option) {
    const ConfigOption* shown = FindOption(setting, value.option->name);
    selector->setCurrentIndex(selector->findData(static_cast<int>(shown - setting.options.data())));
  }
  auto* description = new QLabel(value.option ? Text(value.option->description) : QString::fromUtf8("不明な値"));
  auto* line = new QHBoxLayout;
  line->addWidget(selector);
  line->addWidget(description, 1);
  form.addRow(SettingLabel(setting.name), line);
  const Row row{&setting, selector, description, value.bits};
  rows.push_back(row);
  connect(selector, &QComboBox::currentIndexChanged, this, [this, row] { Choose(row); });
}

void CConfigSettingsDlg::Choose(const Row& row) {
  const int chosen = row.selector->currentData().toInt();
  if (chosen == kUnknownBits) {
    // Back to the bits the word had, which no value of the table names.
    ApplyOption(image, *row.setting, ConfigOption{.name = {}, .bits = row.originalBits, .description = {}});
    row.description->setText(QString::fromUtf8("不明な値"));
    return;
  }
  const ConfigOption& option = row.setting->options[static_cast<std::size_t>(chosen)];
  ApplyOption(image, *row.setting, option);
  row.description->setText(Text(option.description));
}

QComboBox* CConfigSettingsDlg::Selector(std::string_view settingName) const {
  for (const Row& row : rows)
    if (row.setting->name == settingName) return row.selector;
  return nullptr;
}

QString ConfigElementToolTip(const MemoryLayout& layout, int element, std::uint32_t value) {
  const ChipSettings* chip = FindChipSettings(layout.name);
  if (!chip || element < 0) return {};
  QStringList lines;
  for (const SettingValue& setting : DecodeElement(*chip, layout, static_cast<std::size_t>(element), value)) {
    QString line = Text(SettingText(setting));
    if (setting.option && !setting.option->description.empty()) line += "  " + Text(setting.option->description);
    lines << line;
  }
  return lines.join('\n');
}

}  // namespace vorel
