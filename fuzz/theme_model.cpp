// Themes and colours against a plain model of their reading rules.
// Random theme JSON is built from the stated keys (with unknown keys, values
// of the wrong JSON type, style names that collide with style keys and
// colour texts of every length), read alone or over a random base theme,
// then put through random inheritance and layering steps; after each step
// every accessor must give what the model holds. Colour texts and the
// hexadecimal readers are checked against models of their own, and a text
// cut short of its closing bracket must be refused.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "editing/vx_theme.h"

namespace
{
// Style slots run from 0 to kStyles - 1; slot 0 is the root style read from the top-level object,
// and compare checks every slot after each step.
constexpr int kStyles = VX_THEME_STYLE_COUNT;

// ---- JSON values as generated, and their text --------------------------

struct Json {
    // Null, True and False carry nothing else. A Number keeps its literal text, so the bytes
    // written out are exactly the ones the model later reads with strtod.
    enum Kind { Null, True, False, Number, String, Array, Object } kind = Null;
    std::string text;              // a number's literal, or a string's bytes
    std::vector<Json> items;       // an array's items, or an object's values
    // keys[i] names items[i]; add keeps the keys unique, so member finds at most one match.
    std::vector<std::string> keys; // an object's keys, unique
};

// Yields a value only when the key is present with exactly the wanted kind, so a value of the
// wrong JSON type reads as absent. A non-object yields nothing for every key, which is how a root
// that is no object leaves the model at its defaults.
const Json *member(const Json &object, const std::string &key, Json::Kind kind)
{
    if (object.kind != Json::Object) return nullptr;
    for (size_t i = 0; i < object.keys.size(); i++)
        if (object.keys[i] == key) return object.items[i].kind == kind ? &object.items[i] : nullptr;
    return nullptr;
}

void write_string(std::string &out, const std::string &bytes, bool escape_all)
{
    out += '"';
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || (escape_all && c < 0x80)) {
            static const char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

// Draws whitespace and escaping choices from the input, so one Json tree can be spelled many ways.
// The model reads the tree, not the text, so no spelling may change what the reader yields.
void write(std::string &out, const Json &v, FuzzedDataProvider &data)
{
    // One chance in eight of one of four whitespace runs, CRLF included.
    auto space = [&] {
        if (data.ConsumeIntegralInRange(0, 7) == 0)
            out += data.PickValueInArray({" ", "\n", "\t ", "\r\n"});
    };
    switch (v.kind) {
    case Json::Null:
        out += "null";
        break;
    case Json::True:
        out += "true";
        break;
    case Json::False:
        out += "false";
        break;
    case Json::Number:
        out += v.text;
        break;
    case Json::String:
        // One string in sixteen is written fully escaped.
        write_string(out, v.text, data.ConsumeIntegralInRange(0, 15) == 0);
        break;
    case Json::Array:
        out += '[';
        for (size_t i = 0; i < v.items.size(); i++) {
            if (i) out += ',';
            space();
            write(out, v.items[i], data);
        }
        out += ']';
        break;
    case Json::Object:
        out += '{';
        // Keys are never fully escaped. Whitespace may fall before a key, on both sides of the
        // colon, and before the closing brace; arrays get none before their bracket.
        for (size_t i = 0; i < v.keys.size(); i++) {
            if (i) out += ',';
            space();
            write_string(out, v.keys[i], false);
            space();
            out += ':';
            space();
            write(out, v.items[i], data);
        }
        // Space after the last member, or inside an empty object.
        space();
        out += '}';
        break;
    }
}

// ---- the generator -----------------------------------------------------

const char *const kStyleKeys[] = {"foregroundColor", "backgroundColor", "fontName",
                                  "fontSize",        "fontScale",       "bold",
                                  "italic",          "underline",       "superscript",
                                  "textAlignment",   "leftIndent",      "leftFirstIndent",
                                  "rightIndent",     "paraSpace",       "paraSpaceBefore"};

// The order here is the model's colour index and must match the accessor order in compare; index
// 10, windowBackgroundColor, is the one model_from_json falls back for.
const char *const kEditorColors[] = {"caretColor",
                                     "selectionColor",
                                     "sidebarBackgroundColor",
                                     "sidebarTextColor",
                                     "sidebarTextColorHighlighted",
                                     "sidebarTextColorHighlightedInactive",
                                     "sidebarHighlightColor",
                                     "sidebarHighlightColorInactive",
                                     "sidebarEditHighlightColor",
                                     "sidebarEditInsertionPointColor",
                                     "windowBackgroundColor",
                                     "searchfieldBackgroundColor",
                                     "searchfieldTextColor",
                                     "searchfieldHighlightColor",
                                     "searchfieldInsertionPointColor"};

// The order is the model's float index and matches the accessor order in compare.
const char *const kEditorFloats[] = {"lineHeight", "kerning", "horizontalPadding",
                                     "verticalPadding"};

// Style names: real ones, and ones spelled like root keys.
const char *const kNames[] = {"heading", "heading1",    "blockquote", "strong",     "emphasis",
                              "markup",  "superscript", "bold",       "caretColor", "fontName"};

// Case variants, a near-miss of a style name and the empty key, all of which the model never
// reads.
const char *const kUnknownKeys[] = {"colour", "Bold", "heading7", "", "fontsize", "lineheight"};

// Zero to three '#' signs, then a count of pieces, half the time a valid digit count of 3, 4, 6 or
// 8. Half the time only hexadecimal digits are drawn, else any piece. The count is of pieces, not
// bytes: one two-byte piece turns three pieces into four bytes, so the reader sees a different
// form.
std::string colour_text(FuzzedDataProvider &data)
{
    // Hexadecimal digits first, then characters that end a component.
    static const char *const pieces[] = {"0", "1", "2", "3", "5", "7", "8",
                                         "9", "a", "c", "f", "A", "B", "E",
                                         "F", "#", "G", "g", "x", " ", "\xC3\xA9"};
    // The first fifteen pieces, "0" through "F", are the hexadecimal digits.
    constexpr size_t kDigits = 15;
    // Leading '#' signs, which model_color strips however many there are.
    std::string text(data.ConsumeIntegralInRange(0, 3), '#');
    size_t length = data.ConsumeBool() ? data.PickValueInArray({3, 4, 6, 8})
                                       : data.ConsumeIntegralInRange(0, 10);
    size_t last = data.ConsumeBool() ? kDigits - 1 : std::size(pieces) - 1;
    for (size_t i = 0; i < length; i++)
        text += pieces[data.ConsumeIntegralInRange<size_t>(0, last)];
    return text;
}

// Three sources: fixed literals (signed zeros, fractions, exponents, values on both sides of the
// 16-bit limits and very large magnitudes), integers within ±40000, and random doubles.
std::string number_text(FuzzedDataProvider &data)
{
    switch (data.ConsumeIntegralInRange(0, 3)) {
    case 0:
        return data.PickValueInArray({"0",     "-0",    "0.0",    "-0.0",   "1",   "2",
                                      "-1",    "0.5",   "1.9",    "-1.9",   "1e2", "2.5E-1",
                                      "32767", "32768", "-32768", "-32769", "1e9", "-1e9",
                                      "65537", "1e38",  "3.5e38"});
    case 1:
        return std::to_string(data.ConsumeIntegralInRange(-40000, 40000));
    default: {
        char text[40];
        // Seventeen significant digits let strtod read back the same double.
        snprintf(text, sizeof text, "%.17g", data.ConsumeFloatingPointInRange(-1000.0, 1000.0));
        return text;
    }
    }
}

// Up to fifty pieces of ASCII, two-, three- and four-byte UTF-8, a quote, a backslash and a
// newline, so a name may be long enough to be cut when stored.
std::string font_text(FuzzedDataProvider &data)
{
    static const char *const pieces[] = {
        "a", "M", " ", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\"", "\\", "\n"};
    std::string text;
    size_t count = data.ConsumeIntegralInRange(0, 50);
    for (size_t i = 0; i < count; i++) {
        // The range runs one past the last piece; that extra pick stands for a NUL byte.
        size_t pick = data.ConsumeIntegralInRange<size_t>(0, std::size(pieces));
        if (pick == std::size(pieces))
            text += '\0'; // written as an escape
        else
            text += pieces[pick];
    }
    return text;
}

Json scalar(Json::Kind kind, std::string text = {})
{
    Json v;
    v.kind = kind;
    v.text = std::move(text);
    return v;
}

// Declared ahead because it and style_object call each other.
Json any_value(FuzzedDataProvider &data, int depth);

// Keys stay unique: JSON leaves the meaning of a repeated key open.
void add(Json &object, const std::string &key, Json value)
{
    if (std::find(object.keys.begin(), object.keys.end(), key) != object.keys.end()) return;
    object.keys.push_back(key);
    object.items.push_back(std::move(value));
}

// A value for a key that wants the given kind: mostly that kind, sometimes
// another one.
Json value_for(FuzzedDataProvider &data, Json::Kind wanted, bool colour, int depth)
{
    // One value in five comes from any_value, usually of the wrong kind for the key.
    if (data.ConsumeIntegralInRange(0, 4) == 0) return any_value(data, depth);
    if (wanted == Json::Number) return scalar(Json::Number, number_text(data));
    // A string key takes a colour text when it names a colour, else a font-like name.
    return scalar(Json::String, colour ? colour_text(data) : font_text(data));
}

// Up to eight members. One in seven is an unknown key with any value; the rest are style keys.
Json style_object(FuzzedDataProvider &data, int depth)
{
    Json object;
    object.kind = Json::Object;
    size_t count = data.ConsumeIntegralInRange(0, 8);
    for (size_t i = 0; i < count; i++) {
        std::string key;
        Json value;
        if (data.ConsumeIntegralInRange(0, 6) == 0) {
            key = data.PickValueInArray(kUnknownKeys);
            value = any_value(data, depth + 1);
        } else {
            size_t k = data.ConsumeIntegralInRange<size_t>(0, std::size(kStyleKeys) - 1);
            key = kStyleKeys[k];
            // The first three style keys take strings and the first two are colours. For example k
            // = 2, fontName, gets a string from font_text, and k = 5, bold, gets a number.
            value = value_for(data, k < 3 ? Json::String : Json::Number, k < 2, depth + 1);
        }
        add(object, key, std::move(value));
    }
    return object;
}

Json any_value(FuzzedDataProvider &data, int depth)
{
    // Above depth 2 only scalars (cases 0 to 5) are drawn, which bounds the nesting of arrays and
    // objects.
    switch (data.ConsumeIntegralInRange(0, depth > 2 ? 5 : 7)) {
    case 0:
        return scalar(Json::Null);
    case 1:
        return scalar(Json::True);
    case 2:
        return scalar(Json::False);
    case 3:
        return scalar(Json::Number, number_text(data));
    case 4:
        return scalar(Json::String, colour_text(data));
    case 5:
        return scalar(Json::String, font_text(data));
    case 6: {
        Json array;
        array.kind = Json::Array;
        size_t count = data.ConsumeIntegralInRange(0, 3);
        for (size_t i = 0; i < count; i++)
            array.items.push_back(any_value(data, depth + 1));
        return array;
    }
    default:
        return style_object(data, depth + 1);
    }
}

Json theme_json(FuzzedDataProvider &data)
{
    // One root in sixteen is not an object. The model then reads nothing, yet the reader must
    // still return a theme.
    if (data.ConsumeIntegralInRange(0, 15) == 0)
        return any_value(data, 1); // a root that is no object
    Json root;
    root.kind = Json::Object;
    // Up to 24 members; dropped duplicates can leave fewer.
    size_t count = data.ConsumeIntegralInRange(0, 24);
    for (size_t i = 0; i < count; i++) {
        std::string key;
        Json value;
        // Root style keys take two of the six cases. Editor colours, editor floats, style names
        // and unknown keys take one each.
        switch (data.ConsumeIntegralInRange(0, 5)) {
        case 0:
        case 1: {
            size_t k = data.ConsumeIntegralInRange<size_t>(0, std::size(kStyleKeys) - 1);
            key = kStyleKeys[k];
            value = value_for(data, k < 3 ? Json::String : Json::Number, k < 2, 0);
            break;
        }
        case 2:
            key = data.PickValueInArray(kEditorColors);
            value = value_for(data, Json::String, true, 0);
            break;
        case 3:
            key = data.PickValueInArray(kEditorFloats);
            value = value_for(data, Json::Number, false, 0);
            break;
        case 4:
            key = data.PickValueInArray(kNames);
            // Five times in six a style object; otherwise any value, which the model skips unless
            // it is an object.
            value = data.ConsumeIntegralInRange(0, 5) ? style_object(data, 1) : any_value(data, 1);
            break;
        default:
            key = data.PickValueInArray(kUnknownKeys);
            value = any_value(data, 0);
            break;
        }
        add(root, key, std::move(value));
    }
    return root;
}

// ---- the model, written from the reading rules --------------------------

int model_digit(char c)
{
    // Every other character gives -1, including 'x', 'G', '#', space and UTF-8 bytes.
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Skips a leading lower-case "0x", then reads digits up to the first non-digit, wrapping modulo
// 2^32. For example "0x1G" gives 1, and "#ff" gives 0 because '#' is no digit.
uint32_t model_hex_to_uint(const std::string &text)
{
    size_t at = text.compare(0, 2, "0x") == 0 ? 2 : 0;
    uint32_t value = 0;
    for (; at < text.size() && model_digit(text[at]) >= 0; at++)
        value = value * 16 + static_cast<uint32_t>(model_digit(text[at]));
    return value;
}

// One component from its digits: a non-digit ends the group.
uint32_t component(const std::string &digits)
{
    // For example "7G" gives 7, and "G7" gives 0.
    uint32_t value = 0;
    for (char c : digits) {
        if (model_digit(c) < 0) break;
        value = value * 16 + static_cast<uint32_t>(model_digit(c));
    }
    return value;
}

// The colour reader takes C text: a JSON string's escaped NUL ends it.
color model_color(const std::string &given)
{
    // Cut at the first NUL, then strip every leading '#'. Only the byte length of what remains
    // picks the form.
    std::string text = given.substr(0, given.find('\0'));
    size_t start = text.find_first_not_of('#');
    std::string rest = start == std::string::npos ? "" : text.substr(start);
    // Element 0 is the low byte and holds alpha, which stays 255 in the three- and six-digit
    // forms.
    std::array<uint32_t, 4> argb{255, 0, 0, 0};
    size_t n = rest.size();
    // Each single digit is doubled. For example "#f80" gives argb {255, 0xff, 0x88, 0}, which is
    // 0x0088FFFF. In the four-digit form the first digit is alpha.
    if (n == 3 || n == 4) {
        size_t first = n == 4 ? 0 : 1;
        for (size_t i = 0; i < n; i++)
            argb[first + i] = component(std::string(2, rest[i]));
    } else if (n == 6 || n == 8) {
        size_t first = n == 8 ? 0 : 1;
        for (size_t i = 0; i < n / 2; i++)
            argb[first + i] = component(rest.substr(2 * i, 2));
    } else {
        // Any other length gives alpha 255 with the other bytes zero.
        return 255;
    }
    return argb[0] + argb[1] * 256 + argb[2] * 65536 + argb[3] * 16777216;
}

// Mirrors one stored style. A zero field means unset, so overlay lets a lower layer show through
// it.
struct MStyle {
    float fontSize = 0, fontScale = 0;
    std::string fontName;  // what the stored name holds up to its terminator
    std::string fontGiven; // the whole name given, when it was cut; else empty
    // The low byte is alpha; a zero alpha counts as unset in overlay and in the base and window
    // fallbacks.
    color fg = 0, bg = 0;
    unsigned char italic = 0, bold = 0;
    int16_t superscript = 0, underline = 0;
    float leftIndent = 0, leftFirstIndent = 0, rightIndent = 0, paraSpace = 0, paraSpaceBefore = 0;
    int16_t textAlignment = 0;
};

// colors follows the kEditorColors order and floats follows kEditorFloats. defined[i] says whether
// any key was read for style i or inheritance reached it.
struct MTheme {
    std::array<bool, kStyles> defined{};
    std::array<MStyle, kStyles> styles{};
    std::array<color, 15> colors{};
    std::array<float, 4> floats{};
};

// Only the root style has colours: foreground alpha 255 with the rest zero, and background all
// ones. Nothing is defined. compare checks this against vx_theme_new.
MTheme model_new()
{
    MTheme t;
    t.styles[0].fg = 255;
    t.styles[0].bg = 0xFFFFFFFF;
    return t;
}

bool set(float v)
{
    // A zero of either sign counts as unset.
    return v != 0;
}

MStyle overlay(const MStyle &bottom, const MStyle &top)
{
    MStyle out = bottom;
    if (set(top.fontSize)) out.fontSize = top.fontSize;
    if (set(top.fontScale)) out.fontScale = top.fontScale;
    if (!top.fontName.empty()) {
        out.fontName = top.fontName;
        out.fontGiven = top.fontGiven;
    }
    if (top.fg & 0xFF) out.fg = top.fg;
    if (top.bg & 0xFF) out.bg = top.bg;
    if (top.italic) out.italic = 1;
    if (top.bold) out.bold = 1;
    if (top.superscript) out.superscript = top.superscript;
    if (top.underline) out.underline = top.underline;
    if (set(top.leftIndent)) out.leftIndent = top.leftIndent;
    if (set(top.leftFirstIndent)) out.leftFirstIndent = top.leftFirstIndent;
    if (set(top.rightIndent)) out.rightIndent = top.rightIndent;
    if (set(top.paraSpace)) out.paraSpace = top.paraSpace;
    if (set(top.paraSpaceBefore)) out.paraSpaceBefore = top.paraSpaceBefore;
    if (top.textAlignment) out.textAlignment = top.textAlignment;
    return out;
}

double number(const Json &v)
{
    // Every generated literal is a JSON number that strtod reads whole.
    return strtod(v.text.c_str(), nullptr);
}

int16_t to_short(double v)
{
    // In range: truncated toward zero. Beyond it the library keeps to the
    // range's ends, which any set value respects as well.
    double t = std::trunc(v);
    return static_cast<int16_t>(std::clamp(t, -32768.0, 32767.0));
}

bool model_parse_style(MStyle &s, const Json &object)
{
    // Becomes the style's defined flag: true once any member of the wanted kind was read, even if
    // its value is zero.
    bool taken = false;
    auto colour = [&](const char *key, color &out) {
        if (const Json *v = member(object, key, Json::String)) {
            out = model_color(v->text);
            taken = true;
        }
    };
    auto real = [&](const char *key, float &out) {
        const Json *v = member(object, key, Json::Number);
        if (v) {
            out = static_cast<float>(number(*v));
            taken = true;
        }
        return v != nullptr;
    };
    // Only a Number sets a flag, to 1 when non-zero (0.5 gives 1). JSON true and false are other
    // kinds and read as absent.
    auto flag = [&](const char *key, unsigned char &out) {
        if (const Json *v = member(object, key, Json::Number)) {
            out = number(*v) != 0 ? 1 : 0;
            taken = true;
        }
    };
    auto i16 = [&](const char *key, int16_t &out) {
        if (const Json *v = member(object, key, Json::Number)) {
            out = to_short(number(*v));
            taken = true;
        }
    };
    colour("foregroundColor", s.fg);
    colour("backgroundColor", s.bg);
    if (const Json *v = member(object, "fontName", Json::String)) {
        std::string name = v->text;
        // The whole given name is kept only when it cannot fit with its terminator, i.e. its
        // length is at least VX_THEME_FONT_NAME_SIZE. Otherwise fontName alone is compared.
        s.fontGiven = name.size() >= VX_THEME_FONT_NAME_SIZE ? name : std::string();
        s.fontName = name.substr(0, name.find('\0'));
        taken = true;
    }
    real("fontSize", s.fontSize);
    real("fontScale", s.fontScale);
    flag("bold", s.bold);
    flag("italic", s.italic);
    i16("underline", s.underline);
    i16("superscript", s.superscript);
    i16("textAlignment", s.textAlignment);
    real("leftIndent", s.leftIndent);
    // Without its own key, leftFirstIndent copies leftIndent as it stands here, which for the root
    // may be the base's value. So leftIndent must be read first.
    if (!real("leftFirstIndent", s.leftFirstIndent)) s.leftFirstIndent = s.leftIndent;
    real("rightIndent", s.rightIndent);
    real("paraSpace", s.paraSpace);
    real("paraSpaceBefore", s.paraSpaceBefore);
    return taken;
}

// Only the root style takes from the base, with the theme's own set fields winning. Colours with
// zero alpha and zero floats come from the base, and other styles are left alone.
void model_apply_base(MTheme &t, const MTheme &base)
{
    t.styles[0] = overlay(base.styles[0], t.styles[0]);
    for (size_t i = 0; i < t.colors.size(); i++)
        if (!(t.colors[i] & 0xFF)) t.colors[i] = base.colors[i];
    for (size_t i = 0; i < t.floats.size(); i++)
        if (t.floats[i] == 0) t.floats[i] = base.floats[i];
}

void model_inherit(MTheme &t, int parent, int child)
{
    // When neither style is defined nothing changes. Otherwise the child becomes defined and takes
    // the parent's values for its unset fields. For example parent 1 with bold and an undefined
    // child 2 leaves child 2 defined with bold 1. With parent equal to child, overlay returns the
    // style unchanged.
    if (!t.defined[parent] && !t.defined[child]) return;
    t.defined[child] = true;
    t.styles[child] = overlay(t.styles[parent], t.styles[child]);
}

MTheme model_from_json(const Json &root, const char *const *names, unsigned count,
                       const MTheme *base)
{
    MTheme t = model_new();
    // The base is applied before parsing, so root keys present in the JSON override base values.
    if (base) model_apply_base(t, *base);
    t.defined[0] = model_parse_style(t.styles[0], root);
    for (size_t i = 0; i < std::size(kEditorColors); i++)
        if (const Json *v = member(root, kEditorColors[i], Json::String))
            t.colors[i] = model_color(v->text);
    for (size_t i = 0; i < std::size(kEditorFloats); i++)
        if (const Json *v = member(root, kEditorFloats[i], Json::Number))
            t.floats[i] = static_cast<float>(number(*v));
    color &window = t.colors[10];
    // A window colour with zero alpha falls back to the root background. For example, with no key
    // and no base it becomes 0xFFFFFFFF.
    if (!(window & 0xFF)) window = t.styles[0].bg;
    // Slot 0 is never named. The count is clipped to kStyles, null names are skipped, and each
    // named style starts from zeros, not from the root. A name whose value is not an object leaves
    // its slot undefined.
    if (count >= 2)
        for (unsigned i = 1; i < std::min<unsigned>(count, kStyles); i++)
            if (names[i])
                if (const Json *object = member(root, names[i], Json::Object))
                    t.defined[i] = model_parse_style(t.styles[i], *object);
    return t;
}

// ---- comparison through the accessors ------------------------------------

// Equal values; the sign of a zero is left open ("-0" may read as an
// integer), and either zero means unset.
bool same(float a, float b)
{
    // IEEE comparison already counts -0 equal to 0.
    return a == b;
}

bool is_continuation(char c)
{
    // UTF-8 continuation bytes have the form 10xxxxxx.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// A name that fits is kept whole; a longer one is cut to a prefix that
// leaves room for the terminator and splits no character.
bool font_matches(const char *stored, const MStyle &s)
{
    // The stored name must end within the buffer.
    if (strnlen(stored, VX_THEME_FONT_NAME_SIZE) >= VX_THEME_FONT_NAME_SIZE) return false;
    if (s.fontGiven.empty()) return s.fontName == stored;
    const std::string &given = s.fontGiven;
    // given[n] is the first byte dropped. Up to four steps back skip continuation bytes so the cut
    // falls on a lead byte. For example, a three-byte character starting at SIZE-3 gives n =
    // SIZE-3, and bytes before it are kept.
    size_t n = VX_THEME_FONT_NAME_SIZE - 1;
    while (n > VX_THEME_FONT_NAME_SIZE - 5 && is_continuation(given[n]))
        n--;
    if (is_continuation(given[n])) return false; // not UTF-8 as generated
    std::string prefix = given.substr(0, n);
    // A NUL inside the kept prefix ends the stored name there.
    return prefix.substr(0, prefix.find('\0')) == stored;
}

void expect(bool ok)
{
    // Trapping makes the fuzzer report the input that broke agreement.
    if (!ok) __builtin_trap();
}

void compare(const theme *t, const MTheme &m)
{
    // Every slot is checked on every field, undefined slots included, since their zeros must read
    // back as zeros.
    for (int i = 0; i < kStyles; i++) {
        const MStyle &s = m.styles[i];
        expect(vx_theme_style_defined(t, i) == m.defined[i]);
        expect(font_matches(vx_theme_style(t, i), s));
        expect(same(vx_theme_font_size(t, i), s.fontSize));
        expect(same(vx_theme_font_scale(t, i), s.fontScale));
        expect(vx_theme_foreground(t, i) == s.fg);
        expect(vx_theme_background(t, i) == s.bg);
        expect(vx_theme_italic(t, i) == s.italic);
        expect(vx_theme_bold(t, i) == s.bold);
        expect(vx_theme_superscript(t, i) == s.superscript);
        expect(vx_theme_underline(t, i) == s.underline);
        expect(vx_theme_alignment(t, i) == s.textAlignment);
        expect(same(vx_theme_left_indent(t, i), s.leftIndent));
        expect(same(vx_theme_first_indent(t, i), s.leftFirstIndent));
        expect(same(vx_theme_right_indent(t, i), s.rightIndent));
        expect(same(vx_theme_para_space(t, i), s.paraSpace));
        expect(same(vx_theme_para_space_before(t, i), s.paraSpaceBefore));
    }
    // Same order as kEditorColors, which gives the model's colour index.
    const color colors[] = {vx_theme_caret_color(t),
                            vx_theme_selection_color(t),
                            vx_theme_sidebar_background_color(t),
                            vx_theme_sidebar_text_color(t),
                            vx_theme_sidebar_text_color_highlighted(t),
                            vx_theme_sidebar_text_color_highlighted_inactive(t),
                            vx_theme_sidebar_highlight_color(t),
                            vx_theme_sidebar_highlight_color_inactive(t),
                            vx_theme_sidebar_edit_highlight_color(t),
                            vx_theme_sidebar_edit_insertion_point_color(t),
                            vx_theme_window_background_color(t),
                            vx_theme_searchfield_background_color(t),
                            vx_theme_searchfield_text_color(t),
                            vx_theme_searchfield_highlight_color(t),
                            vx_theme_searchfield_insertion_point_color(t)};
    for (size_t i = 0; i < m.colors.size(); i++)
        expect(colors[i] == m.colors[i]);
    // Same order as kEditorFloats.
    const float floats[] = {vx_theme_line_height(t), vx_theme_kerning(t),
                            vx_theme_horizontal_padding(t), vx_theme_vertical_padding(t)};
    for (size_t i = 0; i < m.floats.size(); i++)
        expect(same(floats[i], m.floats[i]));
}

// ---- colour texts -----------------------------------------------------------

void check_colours(FuzzedDataProvider &data)
{
    std::string text = colour_text(data);
    expect(vx_color_from_string(text.c_str()) == model_color(text));
    // The reader takes C text, so bytes after a NUL never reach it, and the model stops at the
    // first non-digit too.
    expect(vx_hex_to_uint(text.c_str()) == model_hex_to_uint(text));
    // Two digits read as one byte, stopping at a non-digit: "7G" gives 7, a text opening with "0x"
    // gives 0, and text shorter than two gives only what it has.
    std::string pair = text.substr(0, 2);
    expect(vx_hex_to_byte(text.c_str(), 2) ==
           (pair.compare(0, 2, "0x") == 0 ? 0 : (component(pair) & 0xFF)));
    // A length of one doubles the digit, e.g. "c" gives 0xCC.
    if (!text.empty())
        expect(vx_hex_to_byte(text.c_str(), 1) == component(std::string(2, text[0])));

    // Written alpha first in upper case, and read back to the same word.
    color c = data.ConsumeIntegral<uint32_t>();
    // Must be '#' and eight upper-case digits, bytes from low to high. For example 0x11223344
    // gives "#44332211", which the eight-digit form reads back to 0x11223344.
    char *written = vx_color_to_string(c);
    expect(written && strlen(written) == 9 && written[0] == '#');
    for (int i = 1; i < 9; i++)
        expect(model_digit(written[i]) >= 0 && !(written[i] >= 'a' && written[i] <= 'f'));
    const uint32_t parts[] = {c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF, c >> 24};
    for (int i = 0; i < 4; i++)
        expect(component(std::string(written + 1 + 2 * i, 2)) == parts[i]);
    expect(vx_color_from_string(written) == c);
    // The written text is released with free.
    free(written);
}

// Most entries stay null. count is passed separately and may differ from kStyles in either
// direction.
struct Names {
    std::array<const char *, kStyles> names{};
    unsigned count = 0;
};

Names random_names(FuzzedDataProvider &data)
{
    Names n;
    // Up to fourteen assignments, half of them in slots 0 to 8. A later one at the same slot
    // replaces the earlier, and a name in slot 0 is ignored by the model.
    size_t assigned = data.ConsumeIntegralInRange(0, 14);
    for (size_t i = 0; i < assigned; i++) {
        int index = data.ConsumeBool() ? data.ConsumeIntegralInRange(0, 8)
                                       : data.ConsumeIntegralInRange(0, kStyles - 1);
        n.names[index] = data.PickValueInArray(kNames);
    }
    // Either exactly kStyles or anything from 0 to 300, so zero, partial and oversized counts all
    // occur.
    n.count = data.ConsumeBool() ? kStyles : data.ConsumeIntegralInRange(0, 300);
    return n;
}

// t belongs to the caller and is released with free. text is the exact input, kept for the
// truncation check.
struct Read {
    theme *t;
    MTheme m;
    std::string text;
};

Read read_theme(FuzzedDataProvider &data, const theme *base, const MTheme *base_model)
{
    Json root = theme_json(data);
    Names n = random_names(data);
    // An optional UTF-8 byte order mark and leading whitespace, both of which the reader must
    // accept.
    std::string text = data.ConsumeBool() ? "\xEF\xBB\xBF" : "";
    if (data.ConsumeBool()) text += " \n";
    write(text, root, data);
    theme *t =
        vx_theme_from_string(text.c_str(), n.names.data(), static_cast<uint16_t>(n.count), base);
    expect(t != nullptr);
    // The model reads the same tree and names, and the same base as a model.
    Read r{t, model_from_json(root, n.names.data(), n.count, base_model), text};
    compare(t, r.m);
    return r;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    // All steps draw from one stream, so their order fixes what each input means.
    FuzzedDataProvider data(bytes, size);
    check_colours(data);

    theme *base = nullptr;
    MTheme base_model;
    // No base, a fresh theme checked against model_new, or a read theme together with its model.
    switch (data.ConsumeIntegralInRange(0, 2)) {
    case 0:
        break;
    case 1:
        base = vx_theme_new();
        base_model = model_new();
        compare(base, base_model);
        break;
    default: {
        Read r = read_theme(data, nullptr, nullptr);
        base = r.t;
        base_model = r.m;
    }
    }
    Read r = read_theme(data, base, base ? &base_model : nullptr);

    // A text cut before its closing bracket or quote is no JSON.
    if (data.ConsumeIntegralInRange(0, 7) == 0 && !r.text.empty() &&
        std::string("}]\"").find(r.text.back()) != std::string::npos) {
        std::string cut =
            r.text.substr(0, data.ConsumeIntegralInRange<size_t>(0, r.text.size() - 1));
        expect(vx_theme_from_string(cut.c_str(), nullptr, 0, nullptr) == nullptr);
    }

    // Inheritance and layering steps, mostly among the low indices where
    // the names fall.
    size_t steps = data.ConsumeIntegralInRange(0, 12);
    for (size_t i = 0; i < steps; i++) {
        // Half the time slots 0 to 8, where random_names puts names, so defined styles meet more
        // often.
        auto index = [&] {
            return data.ConsumeBool() ? data.ConsumeIntegralInRange(0, 8)
                                      : data.ConsumeIntegralInRange(0, kStyles - 1);
        };
        // One step in six reapplies the base when there is one; every other step inherits between
        // two random slots, possibly the same one.
        if (data.ConsumeIntegralInRange(0, 5) == 0 && base) {
            vx_theme_apply_base(r.t, base);
            model_apply_base(r.m, base_model);
        } else {
            int parent = index(), child = index();
            vx_theme_inherit_style(r.t, parent, child);
            model_inherit(r.m, parent, child);
        }
        compare(r.t, r.m);
    }
    free(r.t);
    // base may be null, which free accepts.
    free(base);
    return 0;
}
