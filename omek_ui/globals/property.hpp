#pragma once

// Declares a property `name` of a window global with its initial value: the getter
// `name()`, the setter `set_name(value)` and the signal `name_changed()`. The setter emits
// only when the value changes, so writing the same value again changes nothing visible.
// The macro leaves the class in a private section.
#define OMEK_PROPERTY(Type, name, initial) OMEK_PROPERTY_WITH_SETTER(Type, name, initial, set_##name)

// The same with a setter of another name, for a property whose `set_<name>` would clash
// with a callback of that name.
#define OMEK_PROPERTY_WITH_SETTER(Type, name, initial, setter)             \
    Q_PROPERTY(Type name READ name WRITE setter NOTIFY name##_changed)     \
                                                                           \
public:                                                                    \
    Type name() const { return name##_; }                                  \
    void setter(const Type& value) {                                       \
        if (name##_ == value) {                                            \
            return;                                                        \
        }                                                                  \
        name##_ = value;                                                   \
        Q_EMIT name##_changed();                                           \
    }                                                                      \
    Q_SIGNAL void name##_changed();                                        \
                                                                           \
private:                                                                   \
    Type name##_ = initial;

// Declares a list property `name` of a window global over the record type `Record`:
// `name()` gives the rows, `set_name(rows)` replaces the whole list, and QML sees one list
// model that lives as long as the global (see record_list_model.hpp). The macro leaves the
// class in a private section.
#define OMEK_LIST_PROPERTY(Record, name)                                                   \
    Q_PROPERTY(omek_ui::RecordListModelBase* name READ name##_model CONSTANT)              \
                                                                                           \
public:                                                                                    \
    const std::vector<Record>& name() const { return name##_.rows(); }                     \
    void set_##name(std::vector<Record> rows) { name##_.replace(std::move(rows)); }        \
    omek_ui::RecordListModelBase* name##_model() { return &name##_; }                      \
                                                                                           \
private:                                                                                   \
    omek_ui::RecordListModel<Record> name##_;
