#pragma once

// VexoFilterPanel: a filter as a row of field controls and the buttons "Сбросить" and "Найти", on a
// sunken, bordered frame. The owner keeps the draft: every edit reaches onChanged as a copy of
// `data` (made by withValue) in which only the edited fields differ, and the owner hands the copy
// back through setProps. The panel picks a control by the field's kind, each of a fixed width; the
// call scope's two fields ("callScopeType" and "callScopeIds") are one control that writes both in
// one report; `internal` fields never show. Controls are updated in place while the schema and the
// options stay, so that an input keeps its caret and focus across the owner's updates.
//
//     auto *panel = new VexoFilterPanel({.schema = schema, .data = draft,
//                                        .onChanged = [this](const ClientFilterData &next) { setDraft(next);
//                                        }, .onApply = [this] { search(); }, .onReset = [this] { reset(); },
//                                        .canApply = true});

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

#include "vexo_client_contracts/filters/client_filter_data.h"
#include "vexo_client_contracts/filters/client_filter_schema.h"
#include "vexo_ui/filters/vexo_call_scope_filter.h"
#include "vexo_ui/filters/vexo_filter_panel_style.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {

class VexoButton;

// The control of one field, by the field's kind: text, date range, daily time range or choice; of
// another kind, nothing but its width.
class FilterFieldHost : public QWidget {
    Q_OBJECT
public:
    struct Props {
        ClientFilterField field;
        std::optional<ClientFilterValue> value = {};
        QList<ClientFilterOption> options = {};
        std::function<void(const std::optional<ClientFilterValue> &)> onChanged = {};
    };

    explicit FilterFieldHost(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    // The field itself must stay; its value, options and handler follow.
    void setProps(Props props);
    // The control, or none for a field of another kind.
    QWidget *control() const { return control_; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void update(bool create);

    Props props_;
    QWidget *control_ = nullptr;
};

class VexoFilterPanel : public QWidget {
    Q_OBJECT
public:
    // Arranges the field controls (in schema order) and the two buttons ("Сбросить", "Найти") in a
    // widget of its own making, or returns none for the default wrap.
    using LayoutBuilder = std::function<QWidget *(QWidget *panel, const QList<QWidget *> &fields,
                                                  const QList<QWidget *> &buttons)>;

    struct Props {
        ClientFilterSchema schema;
        ClientFilterData data = {};
        std::function<void(const ClientFilterData &)> onChanged = {};
        VexoFilterOptions options = {};
        std::function<void()> onApply = {};
        std::function<void()> onReset = {};
        bool canApply = true;
        LayoutBuilder layoutBuilder = {};
    };

    explicit VexoFilterPanel(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);

    // The field controls as built, in schema order.
    const QList<QWidget *> &fieldControls() const { return fields_; }
    VexoButton *resetButton() const { return reset_; }
    VexoButton *applyButton() const { return apply_; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void build();
    void refresh();
    CallScopeFilterControl::Props scopeProps(const ClientFilterField &field) const;
    FilterFieldHost::Props hostProps(const ClientFilterField &field) const;
    void updateButtons();

    Props props_;
    VexoFilterPanelStyle style_;
    VexoThemeCache theme_{this};
    QWidget *content_ = nullptr;  // the wrap or the builder's widget
    QList<QWidget *> fields_;
    VexoButton *reset_ = nullptr;
    VexoButton *apply_ = nullptr;
};

}  // namespace vexo
