#pragma once

// Enumerations read closed. Generated C++ enumerations are open: a number the schema does not
// know stays in the field as it came. Every read of an enumeration field goes through these, so
// an unknown number reads as the value numbered 0 and is left out of a list.
//
//     readEnum(call.status());             // CALL_STATUS_UNSPECIFIED for a status of 42
//     readEnumList<CallStatus>(r.statuses());  // {1, 42, 2} reads as {HANGUP_ME, HANGUP_OTHER}

#include <google/protobuf/generated_enum_reflection.h>
#include <google/protobuf/repeated_field.h>

#include <vector>

namespace vexo::api {

template <typename Enum>
bool isKnownEnumValue(int number) {
    return google::protobuf::GetEnumDescriptor<Enum>()->FindValueByNumber(number) != nullptr;
}

template <typename Enum>
Enum readEnum(Enum raw) {
    return isKnownEnumValue<Enum>(static_cast<int>(raw)) ? raw : static_cast<Enum>(0);
}

template <typename Enum>
std::vector<Enum> readEnumList(const google::protobuf::RepeatedField<int> &raw) {
    std::vector<Enum> values;
    values.reserve(static_cast<size_t>(raw.size()));
    for (const int number : raw) {
        if (isKnownEnumValue<Enum>(number)) values.push_back(static_cast<Enum>(number));
    }
    return values;
}

}  // namespace vexo::api
