#pragma once

// ChoiceFilterControl: the filter panel's control of a choice field. A field that takes several
// values becomes a MultipleChoiceButton, any other a SingleChoiceButton; either way the control
// reports a filter value, or none when nothing is chosen (an applied empty set, "Не выбрано"), so
// that the empty choice never reaches the filter data.
//
//     auto *queues = new ChoiceFilterControl({.field = field, .value = draft.value(field.id()),
//                                             .options = options,
//                                             .onChanged = [this](const auto &value) { store(value); }});

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

#include "vexo_client_contracts/filters/client_filter_field.h"
#include "vexo_client_contracts/filters/client_filter_option.h"
#include "vexo_client_contracts/filters/client_filter_value.h"

namespace vexo {

class MultipleChoiceButton;
class SingleChoiceButton;

class ChoiceFilterControl : public QWidget {
    Q_OBJECT
public:
    struct Props {
        ClientFilterChoiceField field;
        std::optional<ClientFilterValue> value = {};
        QList<ClientFilterOption> options = {};
        std::function<void(const std::optional<ClientFilterValue> &)> onChanged = {};
    };

    explicit ChoiceFilterControl(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);

    // One of the two is set, after the field's kind.
    MultipleChoiceButton *multiple() const { return multiple_; }
    SingleChoiceButton *single() const { return single_; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    QWidget *child() const;

    Props props_;
    MultipleChoiceButton *multiple_ = nullptr;
    SingleChoiceButton *single_ = nullptr;
};

}  // namespace vexo
