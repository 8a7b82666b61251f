#include "vexo_calling_diagnostics/views/vexo_sip_flow_view.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>

#include "vexo_calling_diagnostics/views/vexo_calling_diagnostics_texts.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_content_dialog.h"
#include "vexo_ui/foundation/vexo_callback.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

const VexoColorScheme &colors(const QWidget *widget) {
    return VexoTheme::of(widget).colorScheme();
}

void setTextColor(QWidget *widget, const QColor &color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

QLabel *chip(const QString &text, const QColor &color) {
    auto *label = new QLabel(text);
    label->setObjectName(QStringLiteral("diagnostics-sip-chip"));
    label->setContentsMargins(6, 1, 6, 1);
    label->setFrameShape(QFrame::Box);
    setTextColor(label, color);
    return label;
}

// One event: the short time, the arrow between the Client and Server columns and, on the sender's
// side, the start line with the chips. Hovering highlights it; a click opens the message.
class SipRow : public QAbstractButton {
public:
    explicit SipRow(const VexoSipFlowEvent &event) : event_(event) {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        const bool outgoing = event.direction == VexoSipDirection::outgoing;
        const QColor color = outgoing ? colors(this).info : colors(this).success;
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(8, 4, 8, 4);
        auto *time = new QLabel(shortDiagnosticTime(event.occurredAt));
        setTextColor(time, colors(this).textMuted);
        row->addWidget(time);

        auto *sender = new QWidget;
        auto *senderRow = new QHBoxLayout(sender);
        senderRow->setContentsMargins(0, 0, 0, 0);
        auto *start = new QLabel;
        start->setObjectName(QStringLiteral("diagnostics-sip-start-line"));
        start->setText(event.startLine);
        start->setToolTip(event.startLine);
        start->setMinimumWidth(40);
        start->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setTextColor(start, color);
        senderRow->addWidget(start, 1);
        if (event.sdp) {
            for (const QString &text : sipFlowChips(*event.sdp)) senderRow->addWidget(chip(text, color));
        }
        auto *arrow = new QLabel(outgoing ? QStringLiteral("→") : QStringLiteral("←"));
        arrow->setObjectName(QStringLiteral("diagnostics-sip-arrow"));
        arrow->setAlignment(Qt::AlignCenter);
        setTextColor(arrow, color);
        auto *other = new QWidget;
        if (outgoing) {
            row->addWidget(sender, 1);
            row->addWidget(arrow);
            row->addWidget(other, 1);
        } else {
            row->addWidget(other, 1);
            row->addWidget(arrow);
            row->addWidget(sender, 1);
        }
        for (QLabel *label : findChildren<QLabel *>()) label->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(this, &QAbstractButton::clicked, this, [this] { openSipMessageDialog(this, event_); });
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override {
        if (!underMouse()) return;
        QPainter painter(this);
        painter.fillRect(rect(), colors(this).surfaceHover);
    }

private:
    VexoSipFlowEvent event_;
};

}  // namespace

QStringList sipFlowChips(const VexoSdpSummary &sdp) {
    QStringList chips{
        sdp.kind == VexoSdpKind::offer ? QStringLiteral("SDP offer") : QStringLiteral("SDP answer"),
        wireName(sdp.direction)};
    if (!sdp.codecs.isEmpty()) chips.append(sdp.codecs.first());
    return chips;
}

VexoSipFlowView::VexoSipFlowView(const std::vector<VexoSipFlowEvent> &events, QWidget *parent)
    : QWidget(parent) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(0);
    auto *heading = new QHBoxLayout;
    heading->setContentsMargins(8, 4, 8, 4);
    const QColor muted = colors(this).textMuted;
    for (const auto &[text, stretch] :
         {std::pair{"Time", 0}, std::pair{"Client", 1}, std::pair{"Server", 1}}) {
        auto *label = new QLabel(QString::fromUtf8(text));
        setTextColor(label, muted);
        heading->addWidget(label, stretch, stretch ? Qt::AlignHCenter : Qt::Alignment());
    }
    column->addLayout(heading);
    int index = 0;
    for (const VexoSipFlowEvent &event : events) {
        auto *row = new SipRow(event);
        row->setObjectName(QStringLiteral("diagnostics-sip-row-") + QString::number(index++));
        column->addWidget(row);
    }
    column->addStretch();
}

VexoContentDialog *openSipMessageDialog(QWidget *parent, const VexoSipFlowEvent &event) {
    const bool outgoing = event.direction == VexoSipDirection::outgoing;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto *route =
        new QLabel((outgoing ? QStringLiteral("Client -> Server") : QStringLiteral("Server -> Client")) +
                   QStringLiteral("  ") + shortDiagnosticTime(event.occurredAt));
    route->setObjectName(QStringLiteral("diagnostics-sip-route"));
    column->addWidget(route);
    if (event.sdp) {
        const VexoSdpSummary &sdp = *event.sdp;
        column->addWidget(new QLabel(QStringLiteral("Audio SDP")));
        QStringList facts = sipFlowChips(sdp);
        if (sdp.audioPort) facts.append(QStringLiteral("port ") + *sdp.audioPort);
        if (sdp.candidateCount > 0)
            facts.append(QString::number(sdp.candidateCount) + QStringLiteral(" ICE candidates"));
        if (sdp.setup) facts.append(QStringLiteral("setup ") + *sdp.setup);
        auto *chips = new QHBoxLayout;
        for (const QString &text : facts)
            chips->addWidget(chip(text, parent ? colors(parent).textSecondary : QColor()));
        chips->addStretch();
        column->addLayout(chips);
        if (sdp.codecs.size() >= 2) {
            auto *codecs = new QLabel(QStringLiteral("Codecs: ") + sdp.codecs.join(QStringLiteral(", ")));
            codecs->setObjectName(QStringLiteral("diagnostics-sip-codecs"));
            codecs->setWordWrap(true);
            column->addWidget(codecs);
        }
    }
    auto *raw = new QPlainTextEdit(event.rawText);
    raw->setObjectName(QStringLiteral("diagnostics-sip-raw"));
    raw->setReadOnly(true);
    raw->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    raw->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    raw->setLineWrapMode(QPlainTextEdit::NoWrap);
    column->addWidget(raw, 1);
    content->setMaximumSize(760, 620);

    auto *dialog = new VexoContentDialog({.title = event.startLine,
                                          .content = content,
                                          .cancelText = QStringLiteral("Close"),
                                          .confirmText = QStringLiteral("Копировать"),
                                          .key = QStringLiteral("diagnostics-sip-message")},
                                         parent);
    // Copying leaves the dialog open: the copy button does not answer it.
    VexoButton::Props copy = dialog->confirmButton()->props();
    const QString text = event.rawText;
    copy.onPressed = [text] { QGuiApplication::clipboard()->setText(text); };
    dialog->confirmButton()->setProps(std::move(copy));
    dialog->answer().ignore();
    dialog->open();
    return dialog;
}

}  // namespace vexo
