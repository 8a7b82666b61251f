#include "client_supervisor/call_limits/ui/client_supervisor_call_limits_transfer_list.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedLayout>
#include <algorithm>
#include <optional>
#include <utility>

#include "client_supervisor/outbound_campaigns/ui/client_supervisor_lazy_list.h"
#include "client_supervisor/ui/client_supervisor_agent_transfer_group_row.h"
#include "client_supervisor/ui/client_supervisor_agent_transfer_header.h"
#include "client_supervisor/ui/client_supervisor_agent_transfer_panel.h"
#include "client_supervisor/ui/client_supervisor_text_block.h"
#include "platform/text/text.h"
#include "vexo_client_contracts/canonical_id.h"
#include "vexo_ui/controls/vexo_glyph.h"
#include "vexo_ui/controls/vexo_text_controller.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/dnd/vexo_drag_source.h"
#include "vexo_ui/dnd/vexo_drop_target.h"
#include "vexo_ui/foundation/vexo_icon.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/table/vexo_scroll_area_bar.h"

namespace vexo {
namespace {

using Row = ClientSupervisorCallLimitRow;
using Drag = ClientSupervisorCallLimitsTransferList::LimitDrag;

constexpr int textSize = 12;
constexpr int iconSize = 12;
constexpr int inset = 8;
constexpr int gap = 4;
constexpr int inputHeight = 26;
// The list's scroll bar lies over the right edge of its items.
constexpr int scrollBarRoom = 8;

QString flagOf(bool included) {
    return included ? QStringLiteral("true") : QStringLiteral("false");
}

QString limitText(const std::optional<qint64> &limit) {
    return limit ? QString::number(*limit) : QString();
}

// The limit of one included operator, as typed: any text goes, the page decides what is valid.
class LimitInput : public QWidget {
public:
    explicit LimitInput(QWidget *parent) : QWidget(parent) {
        input_ = new VexoTextInput(propsFor(QString(), true, QString()), this);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(input_, 0, Qt::AlignVCenter);
        setFixedWidth(ClientSupervisorCallLimitsTransferList::limitInputWidth);
    }

    void bind(const Row &row, bool enabled, const std::optional<QString> &invalidText, int revision,
              std::function<void(const QString &)> onChanged) {
        onChanged_ = std::move(onChanged);
        const QString userKey = canonicalId(row.userId);
        const QString key = QStringLiteral("limit-input-") + row.userId + u'-' + QString::number(revision);
        const QString label = QStringLiteral("Лимит: ") + row.displayName;
        const VexoTextInput::Props &shown = input_->props();
        if (shown.key != key || shown.enabled != enabled || shown.semanticLabel != label)
            input_->setProps(propsFor(key, enabled, label));
        if (userKey != userKey_ || revision != revision_) {
            // Another operator, or every input anew after an import.
            setText(invalidText ? *invalidText : limitText(row.limit));
        } else if (row.limit != limit_ && text::readInteger(text::trim(text_.text())) != row.limit) {
            setText(limitText(row.limit));
        }
        userKey_ = userKey;
        revision_ = revision;
        limit_ = row.limit;
    }

private:
    VexoTextInput::Props propsFor(const QString &key, bool enabled, const QString &label) {
        return {.controller = &text_,
                .placeholder = QStringLiteral("0"),
                .semanticLabel = label,
                .enabled = enabled,
                .keyboardType = VexoKeyboardType::number,
                .maxLines = 1,
                .onChanged =
                    [this](const QString &text) {
                        // The call may bind this input again, and with it replace the callback.
                        if (binding_ || !onChanged_) return;
                        const auto onChanged = onChanged_;
                        onChanged(text);
                    },
                .height = inputHeight,
                .key = key};
    }

    void setText(const QString &text) {
        if (text == text_.text()) return;
        binding_ = true;
        text_.setText(text);
        binding_ = false;
    }

    VexoTextController text_;
    VexoTextInput *input_;
    std::function<void(const QString &)> onChanged_;
    QString userKey_;
    int revision_ = -1;
    std::optional<qint64> limit_;
    bool binding_ = false;
};

}  // namespace

// One pooled item: a department's row or an operator's, whichever it is bound to.
class ClientSupervisorCallLimitsTransferList::Line : public QWidget {
public:
    Line(bool included, QWidget *parent) : QWidget(parent) {
        groupRow_ = new ClientSupervisorAgentTransferGroupRow({});
        groupSource_ = new VexoDragSource({.child = groupRow_}, this);
        groupSource_->layout()->setContentsMargins(0, 0, scrollBarRoom, 0);

        operator_ = new QWidget(this);
        auto *content = new QWidget;
        glyph_ = new VexoGlyph({.glyph = VexoIcon::dragHandle, .size = iconSize}, content);
        name_ = new ClientSupervisorTextBlock({.size = textSize}, content);
        auto *contentRow = new QHBoxLayout(content);
        contentRow->setContentsMargins(inset, 0, gap, 0);
        contentRow->setSpacing(gap);
        contentRow->addWidget(glyph_, 0, Qt::AlignVCenter);
        contentRow->addWidget(name_, 1);
        operatorSource_ = new VexoDragSource({.child = content}, operator_);
        auto *operatorRow = new QHBoxLayout(operator_);
        operatorRow->setContentsMargins(0, 0, scrollBarRoom + gap, 1);
        operatorRow->setSpacing(gap);
        operatorRow->addWidget(operatorSource_, 1);
        if (included) {
            input_ = new LimitInput(operator_);
            operatorRow->addWidget(input_, 0, Qt::AlignVCenter);
        }
    }

    void bindGroup(const ClientSupervisorCallLimitGroup &group, bool included, bool enabled) {
        showsOperator_ = false;
        setObjectName(QString());
        QStringList ids(group.editableUserIds.begin(), group.editableUserIds.end());
        std::sort(ids.begin(), ids.end());
        const bool draggable = enabled && !ids.isEmpty();
        groupRow_->setProps(
            {.label = group.title, .count = static_cast<int>(group.rows.size()), .draggable = draggable});
        groupSource_->setProps(
            {.child = groupRow_,
             .payload = std::any(Drag{std::move(ids), included}),
             .enabled = draggable,
             .key = QStringLiteral("limit-group-") + flagOf(included) + u'-' + group.departmentId});
        groupSource_->show();
        operator_->hide();
        place();
        update();
    }

    void bindOperator(const Row &row, bool included, bool enabled, const std::optional<QString> &invalidText,
                      int revision, std::function<void(const QString &)> onChanged) {
        showsOperator_ = true;
        const QString flag = flagOf(included);
        setObjectName(QStringLiteral("limit-row-") + flag + u'-' + row.userId);
        const bool draggable = enabled && row.editable;
        glyph_->setProps({.glyph = row.editable ? VexoIcon::dragHandle : VexoIcon::lock, .size = iconSize});
        name_->setProps({.text = row.displayName, .size = textSize});
        operatorSource_->setProps({.child = operatorSource_->child(),
                                   .payload = std::any(Drag{{row.userId}, included}),
                                   .enabled = draggable,
                                   .key = QStringLiteral("limit-drag-") + flag + u'-' + row.userId});
        operatorSource_->setToolTip(
            row.editable ? row.displayName : row.displayName + QStringLiteral(". Недоступно для изменения"));
        if (input_) input_->bind(row, draggable, invalidText, revision, std::move(onChanged));
        groupSource_->hide();
        operator_->show();
        place();
        update();
    }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }

    void paintEvent(QPaintEvent *) override {
        if (!showsOperator_) return;
        QPainter painter(this);
        painter.fillRect(QRect(0, height() - 1, width(), 1), VexoTheme::of(this).colorScheme().divider);
    }

private:
    void place() {
        groupSource_->setGeometry(rect());
        operator_->setGeometry(rect());
    }

    bool showsOperator_ = false;
    VexoDragSource *groupSource_;
    ClientSupervisorAgentTransferGroupRow *groupRow_;
    QWidget *operator_;
    VexoDragSource *operatorSource_;
    VexoGlyph *glyph_;
    ClientSupervisorTextBlock *name_;
    LimitInput *input_ = nullptr;
};

ClientSupervisorCallLimitsTransferList::ClientSupervisorCallLimitsTransferList(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    setObjectName(props_.key);
    const QString flag = flagOf(props_.included);

    QWidget *trailing = nullptr;
    if (props_.included) {
        auto *caption = new ClientSupervisorTextBlock({.text = QStringLiteral("Лимит"),
                                                       .size = textSize,
                                                       .color = &VexoColorScheme::textSecondary,
                                                       .alignment = Qt::AlignRight,
                                                       .key = QStringLiteral("limit-column-caption")});
        caption->setToolTip(QStringLiteral("Лимит звонков"));
        // Over the inputs: as wide as they are, as far from the edge.
        caption->setFixedWidth(limitInputWidth);
        trailing = new QWidget;
        auto *trailingRow = new QHBoxLayout(trailing);
        trailingRow->setContentsMargins(0, 0, scrollBarRoom + gap - inset, 0);
        trailingRow->addWidget(caption);
    }
    header_ = new ClientSupervisorAgentTransferHeader(
        {.title = props_.included ? QStringLiteral("Агенты") : QStringLiteral("Доступные"),
         .trailing = trailing});

    body_ = new QWidget;
    auto *stack = new QStackedLayout(body_);
    hint_ =
        new ClientSupervisorTextBlock({.text = props_.included ? QStringLiteral("Перетащите операторов сюда")
                                                               : QStringLiteral("Нет доступных операторов"),
                                       .size = textSize,
                                       .color = &VexoColorScheme::textSecondary,
                                       .maxLines = 2,
                                       .alignment = Qt::AlignHCenter,
                                       .key = QStringLiteral("limit-hint-") + flag},
                                      body_);
    list_ = new ClientSupervisorLazyList({.rowCount = 0,
                                          .rowHeight = itemHeight,
                                          .make = [this] { return new Line(props_.included, nullptr); },
                                          .bind = [this](QWidget *line, int index) { bindLine(line, index); },
                                          .key = QStringLiteral("limit-list-") + flag},
                                         body_);
    new VexoScrollAreaBar(list_, QStringLiteral("limit-scrollbar-") + flag);
    stack->addWidget(hint_);
    stack->addWidget(list_);

    panel_ = new ClientSupervisorAgentTransferPanel({.header = header_, .body = body_});
    target_ = new VexoDropTarget({.child = panel_,
                                  .accepts = [this](const std::any &payload) { return accepts(payload); },
                                  .onHoverChanged = [this](bool hovered) { setHighlighted(hovered); },
                                  .onDropped =
                                      [this](const std::any &payload) {
                                          if (!accepts(payload)) return;
                                          const Drag drag = std::any_cast<Drag>(payload);
                                          // The page renders this list again before the call returns.
                                          const auto onTransfer = props_.onTransfer;
                                          if (onTransfer) onTransfer(drag.userIds, props_.included);
                                      }},
                                 this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(target_);
    rebuildItems();
    list_->setRowCount(static_cast<int>(items_.size()));
    showBody();
}

ClientSupervisorCallLimitsTransferList::~ClientSupervisorCallLimitsTransferList() = default;

ClientSupervisorLazyList *ClientSupervisorCallLimitsTransferList::list() const {
    return items_.empty() ? nullptr : list_;
}

void ClientSupervisorCallLimitsTransferList::setProps(Props props) {
    const bool newGroups = props.groups != props_.groups;
    props_ = std::move(props);
    setObjectName(props_.key);
    if (newGroups) {
        rebuildItems();
        list_->setRowCount(static_cast<int>(items_.size()));
    } else {
        list_->rebindAll();
    }
    showBody();
    // A list that no longer takes the drag over it stops lighting up.
    if (highlighted_ && !props_.enabled) setHighlighted(false);
}

bool ClientSupervisorCallLimitsTransferList::accepts(const std::any &payload) const {
    const auto *drag = std::any_cast<Drag>(&payload);
    return drag && props_.enabled && !drag->userIds.isEmpty() && drag->fromIncluded != props_.included;
}

void ClientSupervisorCallLimitsTransferList::rebuildItems() {
    items_.clear();
    for (int g = 0; g < props_.groups.size(); ++g) {
        items_.push_back({g, -1});
        for (int r = 0; r < props_.groups[g].rows.size(); ++r) items_.push_back({g, r});
    }
}

void ClientSupervisorCallLimitsTransferList::showBody() {
    static_cast<QStackedLayout *>(body_->layout())
        ->setCurrentWidget(items_.empty() ? static_cast<QWidget *>(hint_) : list_);
}

void ClientSupervisorCallLimitsTransferList::bindLine(QWidget *widget, int index) {
    auto *line = static_cast<Line *>(widget);
    const Item item = items_[static_cast<std::size_t>(index)];
    const ClientSupervisorCallLimitGroup &group = props_.groups[item.group];
    if (item.row < 0) {
        line->bindGroup(group, props_.included, props_.enabled);
        return;
    }
    const Row &row = group.rows[item.row];
    const auto invalid = props_.invalidTexts.constFind(canonicalId(row.userId));
    line->bindOperator(
        row, props_.included, props_.enabled,
        invalid == props_.invalidTexts.cend() ? std::nullopt : std::optional<QString>(*invalid),
        props_.inputRevision, [this, userId = row.userId](const QString &text) {
            const auto onLimitChanged = props_.onLimitChanged;
            if (onLimitChanged) onLimitChanged(userId, text);
        });
}

void ClientSupervisorCallLimitsTransferList::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    panel_->setProps(
        {.header = header_, .body = body_, .highlighted = highlighted, .key = panel_->props().key});
}

}  // namespace vexo
