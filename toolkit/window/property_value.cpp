// Property values: a number, a text or picture bytes.
#include "toolkit/toolkit.h"

namespace tk {

std::int64_t PropertyValue::number() const
{
    const auto* n = std::get_if<std::int64_t>(&value_);
    return n ? *n : 0;
}

std::string PropertyValue::text() const
{
    const auto* s = std::get_if<std::string>(&value_);
    return s ? *s : std::string{};
}

PictureBytes PropertyValue::picture() const
{
    const auto* p = std::get_if<PictureBytes>(&value_);
    return p ? *p : PictureBytes{};
}

} // namespace tk
