#include "vexo_ui/filters/vexo_grouped_choice_picker.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/filters/vexo_check_box.h"
#include "vexo_ui/filters/vexo_choice_list.h"
#include "vexo_ui/filters/vexo_choice_text.h"
#include "vexo_ui/foundation/vexo_flyout_panel.h"
#include "vexo_ui/foundation/vexo_icon.h"

namespace vexo {

namespace {

// A fill in one of the theme's colours: the pane headings' band, the line between the panes.
class Fill : public QWidget {
public:
    explicit Fill(QColor VexoColorScheme::*color, QWidget *parent = nullptr)
        : QWidget(parent), color_(color) {}

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) update();
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.fillRect(rect(), theme_.data().colorScheme().*color_);
    }

private:
    QColor VexoColorScheme::*color_;
    VexoThemeCache theme_{this};
};

// A pane's heading: strong text on a 28 px sunken band.
QWidget *heading(const QString &text, QWidget *parent) {
    const VexoChoicePickerStyle style;
    auto *band = new Fill(&VexoColorScheme::surfaceSunken, parent);
    band->setFixedHeight(style.headingHeight);
    auto *layout = new QHBoxLayout(band);
    layout->setContentsMargins(style.headingPadding, 0, style.headingPadding, 0);
    layout->addWidget(new VexoChoiceText({.text = text, .strong = true, .lines = 1}));
    return band;
}

// One row of the group pane: the indent, the group's box, and its label, which makes it current.
class GroupRow : public QWidget {
public:
    GroupRow(int depth, bool current, VexoCheckBox *box, VexoChoiceText *label)
        : depth_(depth), current_(current), box_(box), label_(label) {
        box_->setParent(this);
        label_->setParent(this);
    }

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) update();
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override {
        if (!current_) return;
        QPainter painter(this);
        painter.fillRect(rect(), theme_.data().colorScheme().accentSoft);
    }
    void resizeEvent(QResizeEvent *) override {
        const int maxIndent = std::clamp(width() - style_.indentReserve, 0, style_.maxIndent);
        const int left = std::min(depth_ * style_.depthIndent, maxIndent);
        box_->setGeometry(left, 0, style_.checkSize, height());
        const int labelLeft = left + style_.checkSize + style_.groupLabelGap;
        label_->setGeometry(labelLeft, 0, std::max(0, width() - labelLeft - style_.indentRight), height());
    }

private:
    VexoChoicePickerStyle style_;
    int depth_;
    bool current_;
    VexoCheckBox *box_;
    VexoChoiceText *label_;
    VexoThemeCache theme_{this};
};

QString allLabel(const VexoGroupedChoiceModel &model) {
    return QStringLiteral("Все (%1/%2)").arg(model.selectedCount()).arg(model.options().size());
}

}  // namespace

VexoGroupedChoicePicker::VexoGroupedChoicePicker(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    const VexoChoicePickerStyle style;
    model_ = std::make_unique<VexoGroupedChoiceModel>(props_.options, props_.selected);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setFixedHeight(style.barHeight);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(style.barGap);
    toggle_ = new VexoIconButton({.glyph = VexoIcon::search,
                                  .iconSize = style.toggleIconSize,
                                  .tooltip = QStringLiteral("Поиск"),
                                  .onPressed = [this] { toggleSearch(); },
                                  .size = style.barHeight,
                                  .key = QStringLiteral("vexo-grouped-choice-search-toggle")},
                                 bar);
    barLayout->addWidget(toggle_);
    title_ = new VexoChoiceText({.text = props_.title, .strong = true, .lines = 1}, bar);
    barLayout->addWidget(title_, 1);
    input_ = new VexoTextInput({.controller = &search_,
                                .placeholder = props_.searchHint,
                                .onChanged = [this](const QString &text) { model_->search(text); },
                                .height = style.barHeight,
                                .key = QStringLiteral("vexo-grouped-choice-search")},
                               bar);
    barLayout->addWidget(input_, 1);
    // Hidden in tree mode, the layout leaves it alone: it keeps its own height meanwhile.
    input_->resize(input_->sizeHint());
    layout->addWidget(bar);
    layout->addSpacing(style.smallGap);

    all_ = new VexoCheckBox({.text = allLabel(*model_),
                             .onPressed = [this] { model_->toggleAll(); },
                             .key = QStringLiteral("vexo-grouped-choice-all")},
                            this);
    all_->setFixedHeight(style.treeRowHeight);
    layout->addWidget(all_);
    layout->addSpacing(style.smallGap);

    tree_ = new QWidget(this);
    auto *panes = new QHBoxLayout(tree_);
    panes->setContentsMargins(0, 0, 0, 0);
    panes->setSpacing(0);
    auto *groupPane = new QWidget(tree_);
    auto *groupLayout = new QVBoxLayout(groupPane);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    groupLayout->setSpacing(0);
    groupLayout->addWidget(heading(props_.groupsLabel, groupPane));
    groupList_ = new VexoChoiceList({.rowHeight = style.treeRowHeight,
                                     .buildRow = [this](int index) { return buildGroupRow(index); },
                                     .alwaysShowBar = true,
                                     .minimumThumb = style.scrollBarMinThumb,
                                     .key = QStringLiteral("vexo-grouped-choice-groups")},
                                    groupPane);
    groupLayout->addWidget(groupList_, 1);
    auto *line = new Fill(&VexoColorScheme::border, tree_);
    line->setFixedWidth(1);
    auto *optionPane = new QWidget(tree_);
    auto *optionLayout = new QVBoxLayout(optionPane);
    optionLayout->setContentsMargins(0, 0, 0, 0);
    optionLayout->setSpacing(0);
    optionLayout->addWidget(heading(props_.optionsLabel, optionPane));
    optionList_ = new VexoChoiceList(
        {.rowHeight = style.treeRowHeight,
         .buildRow =
             [this](int index) { return buildOptionRow(*model_->currentGroup()->options[index], false); },
         .alwaysShowBar = true,
         .minimumThumb = style.scrollBarMinThumb,
         .key = QStringLiteral("vexo-grouped-choice-options")},
        optionPane);
    optionLayout->addWidget(optionList_, 1);
    chooseGroup_ = new VexoChoiceText(
        {.text = QStringLiteral("Выберите группу"), .muted = true, .alignment = Qt::AlignCenter}, optionPane);
    chooseGroup_->setObjectName(QStringLiteral("vexo-grouped-choice-choose-group"));
    optionLayout->addWidget(chooseGroup_, 1);
    panes->addWidget(groupPane, 1);
    panes->addWidget(line);
    panes->addWidget(optionPane, 1);
    layout->addWidget(tree_, 1);

    results_ = new QWidget(this);
    auto *resultLayout = new QVBoxLayout(results_);
    resultLayout->setContentsMargins(0, 0, 0, 0);
    resultLayout->setSpacing(0);
    resultList_ = new VexoChoiceList(
        {.rowHeight = style.resultRowHeight,
         .buildRow = [this](int index) { return buildOptionRow(*model_->visibleOptions()[index], true); },
         .alwaysShowBar = true,
         .minimumThumb = style.scrollBarMinThumb,
         .key = QStringLiteral("vexo-grouped-choice-search-results")},
        results_);
    resultLayout->addWidget(resultList_, 1);
    noMatch_ = new VexoChoiceText(
        {.text = QStringLiteral("Нет совпадений"), .muted = true, .alignment = Qt::AlignCenter}, results_);
    resultLayout->addWidget(noMatch_, 1);
    layout->addWidget(results_, 1);
    layout->addSpacing(style.sectionGap);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(style.buttonGap);
    buttons->addWidget(new VexoButton({.text = QStringLiteral("Сбросить"),
                                       .onPressed = [this] { model_->clear(); },
                                       .variant = VexoButtonVariant::secondary,
                                       .expand = true,
                                       .key = QStringLiteral("vexo-grouped-choice-clear")},
                                      this),
                       1);
    buttons->addWidget(new VexoButton({.text = QStringLiteral("Применить"),
                                       .onPressed =
                                           [this] {
                                               if (props_.onApply)
                                                   props_.onApply(model_->selectedValues().values());
                                           },
                                       .variant = VexoButtonVariant::primary,
                                       .expand = true,
                                       .key = QStringLiteral("vexo-grouped-choice-apply")},
                                      this),
                       1);
    layout->addLayout(buttons);

    subscribe();
    refresh();
}

VexoGroupedChoicePicker::~VexoGroupedChoicePicker() = default;

QWidget *VexoGroupedChoicePicker::inPanel(Props props) {
    const VexoChoicePickerStyle style;
    const VexoFlyoutPanelStyle panel;
    int width = style.groupedWidth;
    int height = style.groupedHeight;
    if (props.available.isValid()) {
        width = std::min(width, std::max(0, props.available.width() - style.flyoutMargin));
        height = std::min(height, std::max(0, props.available.height() - style.flyoutMargin));
    }
    auto *picker = new VexoGroupedChoicePicker(std::move(props));
    picker->setFixedHeight(std::max(0, height - 2 * (panel.padding + panel.borderWidth)));
    return new VexoFlyoutPanel({.content = picker,
                                .width = width,
                                .maxHeight = height,
                                .key = QStringLiteral("vexo-grouped-choice-picker")});
}

void VexoGroupedChoicePicker::subscribe() {
    subscription_ = model_->changes().listen([this](const VexoGroupedChoiceChange &) { refresh(); });
}

void VexoGroupedChoicePicker::setProps(Props props) {
    const bool newOptions = props.options != props_.options;
    props_ = std::move(props);
    if (!newOptions) return;
    const VexoGroupedChoiceModel &old = *model_;
    auto next = std::make_unique<VexoGroupedChoiceModel>(props_.options, old.selectedValues().values());
    if (old.currentGroup() != nullptr)
        if (VexoChoiceGroup *group = next->groupById(old.currentGroup()->id)) next->setCurrentGroup(group);
    if (old.searching()) {
        next->setSearching(true);
        next->search(search_.text());
    }
    model_ = std::move(next);
    subscribe();
    refresh();
}

void VexoGroupedChoicePicker::toggleSearch() {
    if (model_->searching()) search_.clear();
    model_->setSearching(!model_->searching());
    // The toggle was pressed to type: the input that has just appeared takes the keys.
    if (model_->searching()) input_->setFocus(Qt::OtherFocusReason);
}

void VexoGroupedChoicePicker::refresh() {
    const VexoGroupedChoiceModel &model = *model_;
    const bool searching = model.searching();
    toggle_->setProps({.glyph = searching ? VexoIcon::back : VexoIcon::search,
                       .iconSize = toggle_->props().iconSize,
                       .tooltip = searching ? QStringLiteral("Вернуться к дереву") : QStringLiteral("Поиск"),
                       .onPressed = toggle_->props().onPressed,
                       .size = toggle_->props().size,
                       .key = toggle_->props().key});
    title_->setVisible(!searching);
    input_->setVisible(searching);
    all_->setState(model.allState());
    all_->setText(allLabel(model));
    tree_->setVisible(!searching);
    results_->setVisible(searching);
    if (searching) {
        const bool none = model.visibleOptions().empty();
        resultList_->setVisible(!none);
        noMatch_->setVisible(none);
        resultList_->reset(static_cast<int>(model.visibleOptions().size()));
        return;
    }
    groupList_->reset(static_cast<int>(model.groups().size()));
    const VexoChoiceGroup *current = model.currentGroup();
    optionList_->setVisible(current != nullptr);
    chooseGroup_->setVisible(current == nullptr);
    optionList_->reset(current != nullptr ? static_cast<int>(current->options.size()) : 0);
}

QWidget *VexoGroupedChoicePicker::buildGroupRow(int index) {
    VexoChoiceGroup *group = model_->groups()[index];
    auto *box = new VexoCheckBox({.state = VexoGroupedChoiceModel::groupState(*group),
                                  .onPressed = [this, group] { model_->toggleGroup(*group); },
                                  .semanticLabel = group->label,
                                  .key = QStringLiteral("vexo-grouped-choice-group-check-") + group->id});
    auto *label = new VexoChoiceText({.text = group->label,
                                      .lines = 1,
                                      .onPressed =
                                          [this, group] {
                                              optionList_->scrollToTop();
                                              model_->setCurrentGroup(group);
                                          },
                                      .key = QStringLiteral("vexo-grouped-choice-group-") + group->id});
    return new GroupRow(group->depth, group == model_->currentGroup(), box, label);
}

QWidget *VexoGroupedChoicePicker::buildOptionRow(const VexoChoiceOption &option, bool withPath) {
    const VexoChoicePickerStyle style;
    const QString value = option.value();
    const bool ticked = model_->isSelected(value);
    return new VexoCheckBox({.state = ticked ? Qt::Checked : Qt::Unchecked,
                             .text = option.label(),
                             .secondLine = withPath ? option.pathLabel : QString(),
                             .horizontalPadding = style.rowPadding,
                             .onPressed = [this, value, ticked] { model_->toggleOption(value, !ticked); },
                             .key = QStringLiteral("vexo-grouped-choice-option-") + value});
}

}  // namespace vexo
