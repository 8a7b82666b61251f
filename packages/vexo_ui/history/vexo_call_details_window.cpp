#include "vexo_ui/history/vexo_call_details_window.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>
#include <chrono>

#include "vexo_ui/controls/vexo_floating_window_shell.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/controls/vexo_text_lines.h"
#include "vexo_ui/foundation/placement/vexo_floating_window_placement.h"
#include "vexo_ui/foundation/vexo_text_style.h"
#include "vexo_ui/history/presentation/vexo_call_details_lines.h"
#include "vexo_ui/history/vexo_call_recording_player.h"

namespace vexo {

namespace {

QColor toneColor(VexoCallDetailsStatusTone tone, const VexoColorScheme &colors) {
    switch (tone) {
        case VexoCallDetailsStatusTone::success:
            return colors.success;
        case VexoCallDetailsStatusTone::danger:
            return colors.danger;
        case VexoCallDetailsStatusTone::warning:
            return colors.warning;
        case VexoCallDetailsStatusTone::transfer:
            return VexoCallDetailsStyle::transferColor();
    }
    return colors.textPrimary;
}

// The text cut to at most `maxLines` lines of `width`, the last one with an ellipsis, as HTML
// lines: the document must not wrap them again.
QString elidedHtml(const QString &text, const QFont &font, int width, int maxLines) {
    QStringList lines = vexoTextLines(text, font, std::max(width, 1), maxLines);
    for (QString &line : lines) line = line.toHtmlEscaped();
    return lines.join(QStringLiteral("<br>"));
}

// One table of label and value cells, so that a selection runs across lines and copies as text.
// `width` is the area's; the first value also keeps clear of the copy button over its corner.
QString linesHtml(const QList<VexoCallDetailsLine> &lines, const VexoCallDetailsStyle &style,
                  const VexoColorScheme &colors, const QFont &font, int width) {
    QFont monospace = vexoMonospaceTextStyle({.pixelSize = style.pixelSize}).font();
    // The label's column holds the label and the gap before its value.
    const int labelColumn = style.labelWidth + style.labelGap;
    const int valueWidth = width - labelColumn;
    QString html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"0\" width=\"100%\">");
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto &line = lines[i];
        const QColor value = line.tone ? toneColor(*line.tone, colors) : colors.textPrimary;
        const int lineWidth = valueWidth - (i == 0 ? style.copyButtonSize - style.freeRight : 0);
        html +=
            QStringLiteral(
                "<tr><td width=\"%1\"><p style=\"line-height:%2px; margin:0; white-space:nowrap; "
                "color:%3\">%4</p></td>"
                "<td><p style=\"line-height:%2px; margin:0; white-space:nowrap; "
                "color:%5;%6\">%7</p></td></tr>")
                .arg(labelColumn)
                .arg(style.lineHeight)
                .arg(colors.textMuted.name(QColor::HexArgb),
                     elidedHtml(line.label, font, style.labelWidth, style.maxLines),
                     value.name(QColor::HexArgb),
                     line.monospace ? QStringLiteral("font-family:'%1';").arg(vexoMonospaceFamily())
                                    : QString(),
                     elidedHtml(line.value, line.monospace ? monospace : font, lineWidth, style.maxLines));
    }
    return html + QStringLiteral("</table>");
}

}  // namespace

VexoCallDetailsSelectionScope::VexoCallDetailsSelectionScope(QWidget *child, QWidget *parent)
    : QWidget(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child != nullptr ? child : new QWidget(this));
}

VexoCallDetailsSelectionScope *VexoCallDetailsSelectionScope::of(const QWidget *widget) {
    for (QWidget *at = widget != nullptr ? widget->parentWidget() : nullptr; at != nullptr;
         at = at->parentWidget())
        if (auto *scope = qobject_cast<VexoCallDetailsSelectionScope *>(at)) return scope;
    return nullptr;
}

VexoCallDetailsView::VexoCallDetailsView(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(style_.marginLeft, style_.margin, style_.margin, style_.margin);
    column->setSpacing(style_.playerGap);

    lines_ = new QTextEdit(this);
    lines_->setObjectName("vexo-call-details-lines");
    lines_->setReadOnly(true);
    lines_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    lines_->setFrameShape(QFrame::NoFrame);
    lines_->viewport()->setAutoFillBackground(false);
    lines_->document()->setDocumentMargin(0);
    lines_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list's own bar would run under the copy button; this one stands in the free strip at
    // the right, below the button, and follows the list's.
    lines_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont font = lines_->font();
    font.setPixelSize(style_.pixelSize);
    lines_->setFont(font);
    bar_ = new QScrollBar(Qt::Vertical, this);
    bar_->setObjectName("vexo-call-details-scrollbar");
    bar_->hide();
    QScrollBar *inner = lines_->verticalScrollBar();
    // Hidden for good, the list's own bar box is never laid out again: it keeps a size it can hold.
    if (QWidget *box = inner->parentWidget(); box != nullptr && box != lines_) box->resize(box->sizeHint());
    // The list sets its page step after its range, and a page is the viewport's height.
    connect(inner, &QScrollBar::rangeChanged, bar_, [this, inner](int minimum, int maximum) {
        bar_->setRange(minimum, maximum);
        bar_->setPageStep(lines_->viewport()->height());
        bar_->setSingleStep(inner->singleStep());
        bar_->setValue(inner->value());
        bar_->setVisible(maximum > minimum);
    });
    connect(inner, &QScrollBar::valueChanged, bar_, &QScrollBar::setValue);
    connect(bar_, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
    auto *linesRow = new QHBoxLayout;
    linesRow->setContentsMargins(0, 0, 0, 0);
    linesRow->setSpacing(0);
    linesRow->addWidget(lines_, 1);
    linesRow->addSpacing(style_.freeRight);
    column->addLayout(linesRow, 1);

    copy_ = new VexoIconButton(
        {.glyph = VexoIcon::copy,
         .iconSize = style_.copyIconSize,
         .tooltip = "Скопировать информацию",
         .onPressed =
             [text = vexoCallDetailsCopyText(props_.data)] { QGuiApplication::clipboard()->setText(text); },
         .size = style_.copyButtonSize,
         .key = "vexo-call-details-copy"},
        this);
    copy_->raise();
    lines_->installEventFilter(this);
    lines_->viewport()->installEventFilter(this);

    auto *controller = props_.recordingController;
    player_ = new VexoCallRecordingPlayer({.controller = props_.data.recording ? controller : nullptr}, this);
    column->addWidget(player_);

    // A failed load is the controller's to show (its state turns failed); the future adds nothing.
    if (controller != nullptr) {
        if (props_.data.recording)
            controller->open(*props_.data.recording).ignore();
        else
            controller->close().ignore();
    }
}

void VexoCallDetailsView::renderLines() {
    renderedWidth_ = lines_->viewport()->width();
    lines_->setHtml(linesHtml(vexoCallDetailsLines(props_.data), style_, theme_.data().colorScheme(),
                              lines_->font(), renderedWidth_));
}

bool VexoCallDetailsView::event(QEvent *event) {
    const bool handled = QWidget::event(event);
    if (theme_.refreshOn(event)) renderLines();
    return handled;
}

bool VexoCallDetailsView::eventFilter(QObject *watched, QEvent *event) {
    // The column lays the list out after the view's own resize on a first show, so the list itself
    // is watched: its box places the button and the bar, its viewport's width cuts the values.
    if (watched == lines_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        placeOverlays();
    else if (watched == lines_->viewport() && event->type() == QEvent::Resize) {
        bar_->setPageStep(lines_->viewport()->height());
        if (lines_->viewport()->width() != renderedWidth_) renderLines();
    }
    return QWidget::eventFilter(watched, event);
}

void VexoCallDetailsView::placeOverlays() {
    const QRect area = lines_->geometry();
    const int right = area.right() + style_.freeRight + 1;
    copy_->move(right - copy_->width(), area.top());
    copy_->raise();
    const int barWidth = std::min(bar_->sizeHint().width(), style_.freeRight);
    bar_->setGeometry(right - barWidth, area.top() + copy_->height(), barWidth,
                      std::max(0, area.height() - copy_->height()));
}

VexoCallDetailsView::~VexoCallDetailsView() {
    if (props_.recordingController != nullptr) props_.recordingController->close().ignore();
}

VexoCallDetailsWindowHost::VexoCallDetailsWindowHost(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    scope_ = new VexoCallDetailsSelectionScope(props_.child, this);
    props_.controller->changes().listen(
        lifetime_,
        alive_.guard([this](const VexoCallDetailsWindowSnapshot &snapshot) { rebuild(snapshot); }));
    rebuild(props_.controller->snapshot());
}

void VexoCallDetailsWindowHost::rebuild(const VexoCallDetailsWindowSnapshot &snapshot) {
    const bool open = snapshot.visible && snapshot.data;
    scope_->setSelection(
        open ? std::optional<VexoCallHistorySelectionKey>({snapshot.data->recordId, snapshot.data->ownerId})
             : std::nullopt);
    if (shell_ != nullptr && (!open || snapshot.showSerial != shownSerial_)) {
        // The close button that asked for this may still be inside its own press.
        shell_->hide();
        shell_->deleteLater();
        shell_ = nullptr;
    }
    if (!open) return;
    if (shell_ == nullptr) {
        shownSerial_ = snapshot.showSerial;
        auto *view = new VexoCallDetailsView(
            {.data = *snapshot.data, .recordingController = props_.recordingController});
        auto *controller = props_.controller;
        shell_ =
            new VexoFloatingWindowShell({.title = "Информация о звонке",
                                         .size = placement(snapshot).size.toSize(),
                                         .tone = VexoFloatingWindowTone::neutral,
                                         .onClose = [controller] { controller->close(); },
                                         .onMove = [controller](QPointF delta) { controller->moveBy(delta); },
                                         .closeKey = "vexo-call-details-close",
                                         .child = view,
                                         .key = "vexo-call-details-window"},
                                        VexoTheme::of(this), this);
        shell_->show();
    }
    place();
}

VexoFloatingWindowPlacement VexoCallDetailsWindowHost::placement(
    const VexoCallDetailsWindowSnapshot &snapshot) const {
    return placeVexoFloatingWindow(QSizeF(size()), snapshot.size, snapshot.offset, props_.margin,
                                   VexoFloatingWindowStart::bottomLeft);
}

void VexoCallDetailsWindowHost::place() {
    if (shell_ == nullptr) return;
    const auto &snapshot = props_.controller->snapshot();
    const VexoFloatingWindowPlacement placed = placement(snapshot);
    shell_->place(placed);
    if (snapshot.offset == placed.offset) return;
    // Stored after the current frame, so a listener never sees the controller change inside a
    // layout pass.
    storeOffset_ = async::Scheduler::current().schedule(std::chrono::milliseconds(0),
                                                        alive_.guard([this, offset = placed.offset] {
                                                            const auto &now = props_.controller->snapshot();
                                                            if (now.visible && now.offset != offset)
                                                                props_.controller->storePlacedOffset(offset);
                                                        }));
}

void VexoCallDetailsWindowHost::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    scope_->setGeometry(rect());
    place();
}

}  // namespace vexo
