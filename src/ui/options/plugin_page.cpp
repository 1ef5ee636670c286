/*
 * Implements the page shared by the plug-in pages. The constructor lays out a combo box, the
 * picture, name and credit labels, a sunken host frame and its slider. OnInitDialog fills the
 * combo through the subclass's FillComboBox, shows the active plug-in and builds the host.
 * OnSelChange has the old plug-in destroy its controls, switches plug-in and builds a new host.
 * CreateHost sizes the slider to the plug-in's control height, and OnHostScroll turns slider
 * positions into host scrolls using the last applied offset in m_HostOffset.
 */
#include "ui/options/plugin_page.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileInfo>
#include <QFont>
#include <QFrame>
#include <QLabel>

#include <algorithm>

#include "app/editor_app.h"
#include "ui/options/qt_combo_box.h"
#include "ui/options/slider_ctrl.h"
#include "ui/plugin_host.h"

namespace
{
// OnInitDialog divides this by the row height to get the number of visible items.
constexpr int kListHeight = 420;
// The host window at creation and, one pixel higher, after a change of plug-in; its slider.
const QRect kHostRect(QPoint(5, 239), QPoint(135, 478));
const QRect kRebuiltHostRect(QPoint(5, 238), QPoint(135, 477));
const QRect kHostSliderRect(QPoint(139, 239), QPoint(148, 478));
} // namespace

CZNPluginPage::CZNPluginPage(const QString &title, int contentHeight, QWidget *parent)
    : CZNOptionsPage(title, contentHeight, parent)
{
    QWidget *content = ApplyTemplateFont();

    m_Combo = new QComboBox(content);
    m_Combo->setObjectName(QStringLiteral("PluginList"));
    m_Combo->setGeometry(5, 5, 144, 22);
    m_Bitmap = new QLabel(content);
    m_Bitmap->setObjectName(QStringLiteral("PluginBitmap"));
    m_Bitmap->setGeometry(5, 32, 64, 64);
    m_Bitmap->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_Name = new QLabel(content);
    m_Name->setObjectName(QStringLiteral("PluginName"));
    m_Name->setGeometry(75, 32, 74, 64);
    m_Name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_Name->setWordWrap(true);
    QFont bold = content->font();
    bold.setBold(true);
    m_Name->setFont(bold);
    m_Credit = new QLabel(content);
    m_Credit->setObjectName(QStringLiteral("PluginCredit"));
    m_Credit->setGeometry(5, 102, 144, 132);
    m_Credit->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_Credit->setWordWrap(true);

    m_HostFrame = new QFrame(content);
    m_HostFrame->setObjectName(QStringLiteral("PluginHostFrame"));
    m_HostFrame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_HostFrame->setLineWidth(1);
    m_HostFrame->setGeometry(kHostRect);
    m_HostSlider = new CZNSliderCtrl(kHostSliderRect, content);
    m_HostSlider->setObjectName(QStringLiteral("PluginHostSlider"));

    connect(m_Combo, &QComboBox::activated, this, &CZNPluginPage::OnSelChange);
    // The connection is direct, so each slider move scrolls the host at once, inside the emit.
    connect(m_HostSlider, &CZNSliderCtrl::positionChanged, this, &CZNPluginPage::OnHostScroll, Qt::DirectConnection);
}

CZNPluginPage::~CZNPluginPage() = default;

void CZNPluginPage::OnInitDialog()
{
    CZNOptionsPage::OnInitDialog();
    m_Combo->clear();
    CZNQtComboBox combo(m_Combo);
    FillComboBox(&combo);
    // Row height is the larger of the view's hint for row 0 and the font height plus 2. For
    // example, 16-pixel rows give 420 / 16 = 26 visible items.
    const int rowHeight = std::max(m_Combo->view()->sizeHintForRow(0), m_Combo->fontMetrics().height() + 2);
    // At least one item stays visible even when a row is taller than 420 pixels.
    m_Combo->setMaxVisibleItems(std::max(1, kListHeight / rowHeight));
    ShowActivePlugin();
    CreateHost(kHostRect);
    AfterHostCreated();
}

void CZNPluginPage::OnSelChange(int row)
{
    // Rows outside the combo, including -1, are ignored.
    if (row < 0 || row >= m_Combo->count())
        return;
    // DestroyControls is taken while the old plug-in is still active, so that plug-in tears down
    // its own controls.
    if (PFNDESTROYCONTROLS destroy = GetDestroyControls())
        destroy();
    SetActivePlugin(static_cast<int>(m_Combo->itemData(row).toLongLong()));
    ShowActivePlugin();
    // The old host is deleted before CreateHost makes the next one, and m_Host is null in between.
    delete m_Host;
    m_Host = nullptr;
    CreateHost(kRebuiltHostRect);
    AfterHostCreated();
}

void CZNPluginPage::OnHostScroll(int position)
{
    const int offset = -position;
    // The host scrolls by the difference from the last applied offset. A slider moving from 10 to
    // 30 gives offset -30 and dy = -30 - (-10) = -20.
    const int dy = offset - m_HostOffset;
    m_HostOffset = offset;
    // With no host or no change nothing scrolls, but the offset is still stored.
    if (m_Host && dy)
        m_Host->scroll(0, dy);
}

QPixmap CZNPluginPage::LoadPluginBitmap(const char *file, const char *name)
{
    if (file && name && *name) {
        const QString folder = QFileInfo(QString::fromLocal8Bit(file)).absolutePath();
        const QPixmap own(folder + QStringLiteral("/Resources/") + QString::fromLocal8Bit(name) +
                          QStringLiteral(".png"));
        if (!own.isNull())
            return own;
    }
    // This fallback is used for a null file, a null or empty name, or a picture that fails to
    // load.
    return QPixmap(QString::fromStdString(GetEditorApp()->GetProgramDirectory() + "Resources/bitmap155.png"));
}

void CZNPluginPage::ShowActivePlugin()
{
    const ZNPLUGINTEXTS texts = GetActiveTexts();
    m_Bitmap->setPixmap(LoadPluginBitmap(texts.file, texts.bitmap));
    // Null texts show as empty labels, and texts are read as Latin-1.
    m_Name->setText(QString::fromLatin1(texts.name ? texts.name : ""));
    m_Credit->setText(QString::fromLatin1(texts.description ? texts.description : ""));
}

void CZNPluginPage::CreateHost(const QRect &rect)
{
    m_HostFrame->setGeometry(rect);
    m_Host = NewHost(m_HostFrame);
    // The host fills the frame inside its border.
    m_Host->setGeometry(m_HostFrame->contentsRect());
    m_Host->show();
    const int height = m_Host->CreateControls(GetCreateControls());
    const int visible = m_Host->height();
    // The range is never below the visible height, so controls that fit leave nothing to scroll.
    // For example, controls 600 high in a host 200 high give a range of 0 to 600 with a page of
    // 200.
    m_HostSlider->SetRange(0.0f, static_cast<float>(std::max(height, visible)), true);
    m_HostSlider->SetPage(static_cast<float>(visible), true);
    m_HostSlider->SetPos(0.0f, true);
    // The offset resets to match the slider at 0, so the next OnHostScroll takes its difference
    // from zero.
    m_HostOffset = 0;
}
