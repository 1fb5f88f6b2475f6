#pragma once

#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "Rml/Types.h"

namespace Rml
{

// One value of an attribute or an event parameter: empty, bool, int, float, string or pointer.
// Get<T> converts between the numeric kinds and from strings, and gives the default when the
// value cannot be read as T.
class Variant
{
public:
    enum Type
    {
        NONE,
        BOOL,
        INT,
        FLOAT,
        STRING,
        VOIDPTR
    };

    Variant() = default;
    Variant(bool value) : value_(value) {}
    Variant(int value) : value_(value) {}
    Variant(long value) : value_(static_cast<int>(value)) {}
    Variant(long long value) : value_(static_cast<int>(value)) {}
    Variant(unsigned value) : value_(static_cast<int>(value)) {}
    Variant(unsigned long value) : value_(static_cast<int>(value)) {}
    Variant(float value) : value_(value) {}
    Variant(double value) : value_(static_cast<float>(value)) {}
    Variant(const char* value) : value_(String(value ? value : "")) {}
    Variant(String value) : value_(std::move(value)) {}
    Variant(void* value) : value_(value) {}
    template <typename T>
    Variant(T* value) : value_(static_cast<void*>(const_cast<std::remove_const_t<T>*>(value)))
    {}

    Type GetType() const { return static_cast<Type>(value_.index()); }

    template <typename T>
    T Get(T default_value = T()) const
    {
        GetInto(default_value);
        return default_value;
    }

    // Reads the value as T into value; false (value untouched) when it cannot.
    template <typename T>
    bool GetInto(T& value) const
    {
        if constexpr (std::is_same_v<T, bool>)
            return ReadBool(value);
        else if constexpr (std::is_pointer_v<T>)
        {
            void* pointer = nullptr;
            if (!ReadPointer(pointer))
                return false;
            value = static_cast<T>(pointer);
            return true;
        }
        else if constexpr (std::is_arithmetic_v<T>)
        {
            double number = 0;
            if (!ReadNumber(number))
                return false;
            value = static_cast<T>(number);
            return true;
        }
        else
        {
            static_assert(std::is_same_v<T, String>, "Variant reads bool, numbers, strings and pointers");
            return ReadString(value);
        }
    }

    bool operator==(const Variant&) const = default;

private:
    bool ReadBool(bool& value) const;
    bool ReadNumber(double& value) const;
    bool ReadString(String& value) const;
    bool ReadPointer(void*& value) const;

    std::variant<std::monostate, bool, int, float, String, void*> value_;
};

// A small map from names to variants that keeps insertion order; documents have few
// attributes per element, so a flat vector beats a hash table here.
class Dictionary
{
public:
    using value_type = std::pair<String, Variant>;
    using iterator = std::vector<value_type>::iterator;
    using const_iterator = std::vector<value_type>::const_iterator;

    Dictionary() = default;
    Dictionary(std::initializer_list<value_type> items);

    Variant& operator[](const String& key);
    iterator find(const String& key);
    const_iterator find(const String& key) const;
    size_t count(const String& key) const { return find(key) != end() ? 1 : 0; }
    size_t erase(const String& key);
    void clear() { items_.clear(); }
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    void reserve(size_t n) { items_.reserve(n); }

    iterator begin() { return items_.begin(); }
    iterator end() { return items_.end(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }

private:
    std::vector<value_type> items_;
};

using XMLAttributes = Dictionary;
using ElementAttributes = Dictionary;

}  // namespace Rml
