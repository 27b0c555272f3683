#include "xmp/xmp_dom.h"

#include <pugixml.hpp>

#include <array>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/utf8.h"
#include "xmp/xmp_document.h"
#include "xmp/xmp_text.h"

namespace tessaron {

namespace {

// Whitespace text nodes are kept so that a document saved again keeps its layout; comments,
// processing instructions (the xpacket wrapper) and the declaration are kept too. Attribute
// values get the standard XML whitespace normalisation, as every other XMP reader applies it.
constexpr unsigned PARSE_OPTIONS = pugi::parse_default | pugi::parse_declaration | pugi::parse_pi |
                                   pugi::parse_comments | pugi::parse_doctype | pugi::parse_ws_pcdata;

constexpr std::string_view XML_NS = "http://www.w3.org/XML/1998/namespace";

// The properties this program owns. The adjustments follow in AdjustParams order.
enum Prop : size_t {
    RATING,
    LABEL,
    TAGGED,
    HEADLINE,
    CITY,
    COUNTRY,
    CREATOR,
    RIGHTS,
    DESCRIPTION,
    SUBJECT,
    HAS_CROP,
    CROP_FIRST,  // CropLeft, CropTop, CropRight, CropBottom
    CROP_ANGLE = CROP_FIRST + 4,
    PROCESS_VERSION,
    WHITE_BALANCE,
    HAS_SETTINGS,
    ADJUST_FIRST,
    PROP_COUNT = ADJUST_FIRST + 13,
};

struct PropInfo {
    std::string_view ns;
    std::string_view prefix;  // the usual prefix, used when the document has none bound yet
    std::string_view local;
};

const std::array<PropInfo, PROP_COUNT>& prop_table() {
    static const std::array<PropInfo, PROP_COUNT> table = [] {
        std::array<PropInfo, PROP_COUNT> t{};
        t[RATING] = {XMP_NS_XMP, "xmp", "Rating"};
        t[LABEL] = {XMP_NS_XMP, "xmp", "Label"};
        t[TAGGED] = {XMP_NS_PHOTOMECHANIC, "photomechanic", "Tagged"};
        t[HEADLINE] = {XMP_NS_PHOTOSHOP, "photoshop", "Headline"};
        t[CITY] = {XMP_NS_PHOTOSHOP, "photoshop", "City"};
        t[COUNTRY] = {XMP_NS_PHOTOSHOP, "photoshop", "Country"};
        t[CREATOR] = {XMP_NS_DC, "dc", "creator"};
        t[RIGHTS] = {XMP_NS_DC, "dc", "rights"};
        t[DESCRIPTION] = {XMP_NS_DC, "dc", "description"};
        t[SUBJECT] = {XMP_NS_DC, "dc", "subject"};
        t[HAS_CROP] = {XMP_NS_CRS, "crs", "HasCrop"};
        for (size_t i = 0; i < 4; ++i) t[CROP_FIRST + i] = {XMP_NS_CRS, "crs", CROP_PROPERTY_NAMES[i]};
        t[CROP_ANGLE] = {XMP_NS_CRS, "crs", "CropAngle"};
        t[PROCESS_VERSION] = {XMP_NS_CRS, "crs", "ProcessVersion"};
        t[WHITE_BALANCE] = {XMP_NS_CRS, "crs", "WhiteBalance"};
        t[HAS_SETTINGS] = {XMP_NS_CRS, "crs", "HasSettings"};
        for (size_t i = 0; i < 13; ++i) t[ADJUST_FIRST + i] = {XMP_NS_CRS, "crs", ADJUST_PROPERTY_NAMES[i]};
        return t;
    }();
    return table;
}

// Documents written by careless tools use the usual prefixes without declaring them.
std::string_view well_known_ns(std::string_view prefix) {
    if (prefix == "x") return XMP_NS_X;
    if (prefix == "rdf") return XMP_NS_RDF;
    if (prefix == "xmp") return XMP_NS_XMP;
    if (prefix == "dc") return XMP_NS_DC;
    if (prefix == "crs") return XMP_NS_CRS;
    if (prefix == "photoshop") return XMP_NS_PHOTOSHOP;
    if (prefix == "photomechanic") return XMP_NS_PHOTOMECHANIC;
    if (prefix == "xml") return XML_NS;
    return {};
}

struct QName {
    std::string_view prefix;
    std::string_view local;
};

QName split_name(const char* name) {
    const std::string_view n(name);
    const size_t colon = n.find(':');
    if (colon == std::string_view::npos) return {{}, n};
    return {n.substr(0, colon), n.substr(colon + 1)};
}

bool is_declaration(std::string_view attr_name) {
    return attr_name == "xmlns" || attr_name.starts_with("xmlns:");
}

// Prefix -> namespace URI ("" for the default namespace) in force at one element.
using Scope = std::unordered_map<std::string, std::string>;

// A prefix is an XML name without colon ("xmlns:a:b" declares nothing, names are split at their
// first colon). The parser is lenient about what it reads; a prefix this program reuses in names it
// writes must also be one that every reader accepts.
bool valid_prefix(std::string_view prefix) {
    if (prefix.empty()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        const auto c = static_cast<unsigned char>(prefix[i]);
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
        const bool other = (c >= '0' && c <= '9') || c == '.' || c == '-';
        if (!letter && !(i > 0 && other)) return false;
    }
    return true;
}

void add_declarations(Scope& scope, pugi::xml_node node) {
    for (pugi::xml_attribute a : node.attributes()) {
        const std::string_view n = a.name();
        if (n == "xmlns")
            scope[""] = a.value();
        else if (n.starts_with("xmlns:") && valid_prefix(n.substr(6)))
            scope[std::string(n.substr(6))] = a.value();
    }
}

Scope scope_at(pugi::xml_node node) {
    std::vector<pugi::xml_node> chain;
    for (pugi::xml_node n = node; n && n.type() == pugi::node_element; n = n.parent()) chain.push_back(n);
    Scope scope;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) add_declarations(scope, *it);
    return scope;
}

std::string_view lookup(const Scope& scope, std::string_view prefix) {
    const auto it = scope.find(std::string(prefix));
    if (it != scope.end()) return it->second;
    return prefix.empty() ? std::string_view() : well_known_ns(prefix);
}

// The namespace of `prefix` at `node`, an element at or below `stop` whose scope is known.
std::string_view resolve_below(pugi::xml_node node, pugi::xml_node stop, const Scope& stop_scope,
                               std::string_view prefix) {
    for (pugi::xml_node n = node; n && n != stop; n = n.parent()) {
        for (pugi::xml_attribute a : n.attributes()) {
            const std::string_view name = a.name();
            if (prefix.empty() ? name == "xmlns" : (name.starts_with("xmlns:") && name.substr(6) == prefix))
                return a.value();
        }
    }
    return lookup(stop_scope, prefix);
}

bool element_is(pugi::xml_node node, pugi::xml_node stop, const Scope& stop_scope, std::string_view ns,
                std::string_view local) {
    if (node.type() != pugi::node_element) return false;
    const QName q = split_name(node.name());
    return q.local == local && resolve_below(node, stop, stop_scope, q.prefix) == ns;
}

bool is_blank_text(pugi::xml_node node) {
    return node.type() == pugi::node_pcdata && trim_white_space(node.value()).empty();
}

std::string element_text(pugi::xml_node element) { return element.text().get(); }

// The item a single-item list reads as: the first one that is not blank.
std::string first_nonblank(const std::vector<std::string>& items) {
    for (const std::string& item : items)
        if (!trim_white_space(item).empty()) return item;
    return {};
}

// Removes an element together with the indentation in front of it.
void remove_element(pugi::xml_node element) {
    pugi::xml_node parent = element.parent();
    const pugi::xml_node before = element.previous_sibling();
    if (before && is_blank_text(before)) parent.remove_child(before);
    parent.remove_child(element);
}

void clear_element(pugi::xml_node element) {
    while (pugi::xml_node child = element.first_child()) element.remove_child(child);
    for (pugi::xml_attribute a = element.first_attribute(); a;) {
        const pugi::xml_attribute next = a.next_attribute();
        if (!is_declaration(a.name())) element.remove_attribute(a);
        a = next;
    }
}

// The document written back. pugixml's own output writes control characters as "&#01;"-style
// references (not XML 1.0 at all), keeps ">" raw in attribute values (exiftool then reports a
// format error and drops properties) and line ends raw in attribute values (a reader turns them
// into blanks); this writer drops the control characters XML cannot carry and escapes the rest.
void append_text(std::string& out, std::string_view text, bool attribute) {
    for (char c : xml_allowed_text(text)) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"':
                if (attribute)
                    out += "&quot;";
                else
                    out += c;
                break;
            case '\r': out += "&#13;"; break;
            case '\t':
            case '\n':
                // Layout between elements is text too: raw there, referenced inside attributes.
                if (attribute)
                    out += c == '\t' ? "&#9;" : "&#10;";
                else
                    out += c;
                break;
            default: out += c;
        }
    }
}

void append_verbatim(std::string& out, std::string_view text) { out += xml_allowed_text(text); }

void append_attributes(std::string& out, pugi::xml_node node) {
    for (pugi::xml_attribute a : node.attributes()) {
        out += ' ';
        out += a.name();
        out += "=\"";
        append_text(out, a.value(), true);
        out += '"';
    }
}

void append_node(std::string& out, pugi::xml_node node) {
    switch (node.type()) {
        case pugi::node_element:
            out += '<';
            out += node.name();
            append_attributes(out, node);
            if (!node.first_child()) {
                out += "/>";
                break;
            }
            out += '>';
            for (pugi::xml_node c : node.children()) append_node(out, c);
            out += "</";
            out += node.name();
            out += '>';
            break;
        case pugi::node_pcdata: append_text(out, node.value(), false); break;
        case pugi::node_cdata: {
            // "]]>" cannot appear inside one CDATA section: split it over two.
            std::string_view v = node.value();
            out += "<![CDATA[";
            for (size_t at; (at = v.find("]]>")) != std::string_view::npos; v.remove_prefix(at + 2)) {
                append_verbatim(out, v.substr(0, at + 2));
                out += "]]><![CDATA[";
            }
            append_verbatim(out, v);
            out += "]]>";
            break;
        }
        case pugi::node_comment:
            out += "<!--";
            append_verbatim(out, node.value());
            out += "-->";
            break;
        case pugi::node_pi:
            out += "<?";
            out += node.name();
            if (*node.value()) {
                out += ' ';
                append_verbatim(out, node.value());
            }
            out += "?>";
            break;
        case pugi::node_declaration:
            out += "<?";
            out += node.name();
            append_attributes(out, node);
            out += "?>";
            break;
        case pugi::node_doctype:
            out += "<!DOCTYPE ";
            append_verbatim(out, node.value());
            out += '>';
            break;
        default: break;
    }
}

// One parsed XMP document and where its owned properties are.
class XmpTree {
public:
    // False when the text is not well-formed XML or holds no rdf:RDF at the top (the root element
    // or a child of it, usually x:xmpmeta).
    bool load(std::string_view text) {
        if (!doc_.load_buffer(text.data(), text.size(), PARSE_OPTIONS, pugi::encoding_utf8)) return false;
        root_ = doc_.document_element();
        if (!root_) return false;
        const Scope root_scope = scope_at(root_);
        if (element_is(root_, root_, root_scope, XMP_NS_RDF, "RDF")) {
            rdf_ = root_;
        } else {
            for (pugi::xml_node child : root_.children()) {
                if (element_is(child, root_, root_scope, XMP_NS_RDF, "RDF")) {
                    rdf_ = child;
                    break;
                }
            }
        }
        if (!rdf_) return false;
        const Scope rdf_scope = scope_at(rdf_);
        for (pugi::xml_node child : rdf_.children())
            if (element_is(child, rdf_, rdf_scope, XMP_NS_RDF, "Description")) add_description(child);
        return true;
    }

    // x:xmptk of the root element; empty when there is none.
    std::string toolkit() const {
        const Scope scope = scope_at(root_);
        for (pugi::xml_attribute a : root_.attributes()) {
            const QName q = split_name(a.name());
            if (q.local == "xmptk" && !q.prefix.empty() && lookup(scope, q.prefix) == XMP_NS_X) return a.value();
        }
        return {};
    }

    XmpRawProperties read() const {
        XmpRawProperties raw;
        raw.rating = simple(RATING);
        raw.label = simple(LABEL);
        raw.tagged = simple(TAGGED);
        raw.headline = simple(HEADLINE);
        raw.city = simple(CITY);
        raw.country = simple(COUNTRY);
        for (size_t i = 0; i < 4; ++i) raw.crop[i] = simple(static_cast<Prop>(CROP_FIRST + i));
        for (size_t i = 0; i < 13; ++i) raw.adjust[i] = simple(static_cast<Prop>(ADJUST_FIRST + i));
        raw.creator = list(CREATOR);
        raw.rights = list(RIGHTS);
        raw.description = list(DESCRIPTION);
        raw.subject = list(SUBJECT);
        return raw;
    }

    // Changes what differs from `desired`; false when nothing did.
    bool update(const XmpRawProperties& desired) {
        const XmpRawProperties existing = read();
        const XmpValues have = interpret_xmp(existing);
        const XmpValues want = interpret_xmp(desired);
        bool changed = false;
        auto set_or_remove = [&](Prop p, const std::optional<std::string>& text, bool keep) {
            if (keep && text)
                set_simple(p, *text);
            else
                remove_all(p);
            changed = true;
        };

        if (have.rating.value_or(0) != want.rating.value_or(0))
            set_or_remove(RATING, desired.rating, want.rating.value_or(0) != 0);
        if (have.color != want.color) set_or_remove(LABEL, desired.label, want.color.has_value());
        if (have.tagged != want.tagged) set_or_remove(TAGGED, std::string("True"), want.tagged);
        if (have.iptc.headline != want.iptc.headline)
            set_or_remove(HEADLINE, desired.headline, !want.iptc.headline.empty());
        if (have.iptc.city != want.iptc.city) set_or_remove(CITY, desired.city, !want.iptc.city.empty());
        if (have.iptc.country != want.iptc.country)
            set_or_remove(COUNTRY, desired.country, !want.iptc.country.empty());

        auto update_list = [&](Prop p, bool differs, bool keep, std::string_view container, bool language,
                               const std::vector<std::string>& items) {
            if (!differs) return;
            if (keep)
                set_list(p, container, language ? "x-default" : "", items);
            else
                remove_all(p);
            changed = true;
        };
        update_list(CREATOR, have.iptc.creator != want.iptc.creator, !want.iptc.creator.empty(), "Seq", false,
                    {first_nonblank(desired.creator)});
        update_list(RIGHTS, have.iptc.copyright != want.iptc.copyright, !want.iptc.copyright.empty(), "Alt",
                    true, {first_nonblank(desired.rights)});
        update_list(DESCRIPTION, have.iptc.caption != want.iptc.caption, !want.iptc.caption.empty(), "Alt",
                    true, {first_nonblank(desired.description)});
        update_list(SUBJECT, have.iptc.keywords != want.iptc.keywords, !want.iptc.keywords.empty(), "Bag",
                    false, desired.subject);

        bool wrote_crs = false;
        if (crop_texts(have.crop) != crop_texts(want.crop)) {
            if (want.crop) {
                set_simple(HAS_CROP, "True");
                for (size_t i = 0; i < 4; ++i) set_simple(static_cast<Prop>(CROP_FIRST + i), *desired.crop[i]);
                set_simple(CROP_ANGLE, "0");
                wrote_crs = true;
            } else {
                remove_all(HAS_CROP);
                for (size_t i = 0; i < 4; ++i) remove_all(static_cast<Prop>(CROP_FIRST + i));
                remove_all(CROP_ANGLE);
            }
            changed = true;
        }

        // As the document states them, not clamped: a value beyond its slider's range is written
        // back clamped once the photo changes.
        const auto have_adjust = stated_adjustments(existing).values();
        const auto want_adjust = want.adjust.values();
        bool adjust_changed = false;
        for (size_t i = 0; i < 13; ++i) {
            const std::string want_text = format_adjustment(i, want_adjust[i]);
            if (format_adjustment(i, have_adjust[i]) == want_text) continue;
            adjust_changed = true;
            const Prop p = static_cast<Prop>(ADJUST_FIRST + i);
            if (want_text.empty()) {
                remove_all(p);
                // A custom white balance without its temperature would mean nothing.
                if (i == TEMPERATURE_INDEX && trim_white_space(simple(WHITE_BALANCE).value_or("")) == "Custom")
                    remove_all(WHITE_BALANCE);
            } else {
                set_simple(p, desired.adjust[i].value_or(want_text));
                if (i == TEMPERATURE_INDEX) set_simple(WHITE_BALANCE, "Custom");
            }
        }
        if (adjust_changed) {
            changed = true;
            if (!want.adjust.is_zero()) {
                if (trim_white_space(simple(HAS_SETTINGS).value_or("")) != "True") set_simple(HAS_SETTINGS, "True");
                wrote_crs = true;
            }
        }
        // Other software's own settings depend on its process version: only ever fill a gap.
        if (wrote_crs && !simple(PROCESS_VERSION)) set_simple(PROCESS_VERSION, "11.0");
        return changed;
    }

    // Top-level nodes one per line, as they were; the document ends with a line feed.
    std::string save() const {
        std::string out;
        bool first = true;
        for (pugi::xml_node n : doc_.children()) {
            if (!first) out += '\n';
            first = false;
            append_node(out, n);
        }
        out += '\n';
        return out;
    }

    // Puts `text` into dc:description as the single item of an rdf:Alt in language `lang`.
    void set_description(const std::string& text, std::string_view lang) {
        set_list(DESCRIPTION, "Alt", lang, {text});
    }

    // True when the document holds nothing but what this program writes: x:xmpmeta marked as
    // ours holding one rdf:RDF with one rdf:Description, whose attributes and elements are all
    // properties and namespaces of ours. Anything else (a property another program added, a
    // comment, a second description) is something the template would lose.
    bool holds_only_ours() const {
        if (toolkit() != XMP_TOOLKIT || rdf_ == root_ || descriptions_.size() > 1) return false;
        for (pugi::xml_node n : doc_.children())
            if (n != root_ && n.type() != pugi::node_declaration) return false;
        for (pugi::xml_attribute a : root_.attributes()) {
            const QName q = split_name(a.name());
            if (std::string_view(a.name()) != "xmlns:x" && q.local != "xmptk") return false;
        }
        for (pugi::xml_attribute a : rdf_.attributes())
            if (std::string_view(a.name()) != "xmlns:rdf") return false;
        if (!only_blank_besides(root_, rdf_)) return false;
        if (descriptions_.empty()) return only_blank_besides(rdf_, pugi::xml_node());
        if (!only_blank_besides(rdf_, descriptions_[0].node)) return false;
        const Description& d = descriptions_[0];
        for (pugi::xml_attribute a : d.node.attributes()) {
            const QName q = split_name(a.name());
            if (is_declaration(a.name())) {
                if (!is_our_namespace(a.value())) return false;
                continue;
            }
            const std::string_view ns = lookup(d.scope, q.prefix);
            if (ns == XMP_NS_RDF && q.local == "about") continue;
            if (!owned_property(ns, q.local)) return false;
        }
        for (pugi::xml_node child : d.node.children()) {
            if (is_blank_text(child)) continue;
            if (child.type() != pugi::node_element || child.first_attribute()) return false;
            const QName q = split_name(child.name());
            const std::string_view ns = resolve_below(child, d.node, d.scope, q.prefix);
            if (ns != XMP_NS_DC || !(q.local == "creator" || q.local == "rights" || q.local == "description" ||
                                     q.local == "subject"))
                return false;
            if (!plain_list(child, d)) return false;
        }
        return true;
    }

private:
    struct Description {
        pugi::xml_node node;
        Scope scope;
        std::unordered_set<std::string> namespaces;  // of every property it holds, owned or not
    };

    static bool is_our_namespace(std::string_view uri) {
        return uri == XMP_NS_XMP || uri == XMP_NS_DC || uri == XMP_NS_CRS || uri == XMP_NS_PHOTOSHOP ||
               uri == XMP_NS_PHOTOMECHANIC || uri == XMP_NS_RDF;
    }
    static bool owned_property(std::string_view ns, std::string_view local) {
        for (const PropInfo& info : prop_table())
            if (info.ns == ns && info.local == local) return true;
        return false;
    }
    // `parent` holds `only` and nothing else but blank text.
    static bool only_blank_besides(pugi::xml_node parent, pugi::xml_node only) {
        for (pugi::xml_node c : parent.children())
            if (c != only && !is_blank_text(c)) return false;
        return true;
    }
    // A list property as the template writes it: one rdf:Seq, rdf:Bag or rdf:Alt holding rdf:li
    // items of plain text, each with at most an xml:lang.
    bool plain_list(pugi::xml_node property, const Description& d) const {
        pugi::xml_node container;
        for (pugi::xml_node c : property.children()) {
            if (is_blank_text(c)) continue;
            if (container || c.first_attribute()) return false;
            if (!(element_is(c, d.node, d.scope, XMP_NS_RDF, "Seq") || element_is(c, d.node, d.scope, XMP_NS_RDF, "Bag") ||
                  element_is(c, d.node, d.scope, XMP_NS_RDF, "Alt")))
                return false;
            container = c;
        }
        if (!container) return false;
        for (pugi::xml_node li : container.children()) {
            if (is_blank_text(li)) continue;
            if (!element_is(li, d.node, d.scope, XMP_NS_RDF, "li")) return false;
            for (pugi::xml_attribute a : li.attributes())
                if (std::string_view(a.name()) != "xml:lang") return false;
            for (pugi::xml_node t : li.children())
                if (t.type() != pugi::node_pcdata) return false;
        }
        return true;
    }

    struct Occurrence {
        size_t description;
        pugi::xml_attribute attribute;  // set for the attribute form
        pugi::xml_node element;         // set for the element form
    };

    void add_description(pugi::xml_node node) {
        Description d{node, scope_at(node), {}};
        const size_t index = descriptions_.size();
        for (pugi::xml_attribute a : node.attributes()) {
            if (is_declaration(a.name())) continue;
            const QName q = split_name(a.name());
            if (q.prefix.empty()) continue;
            index_property(d, index, lookup(d.scope, q.prefix), q.local, a, {});
        }
        for (pugi::xml_node child : node.children()) {
            if (child.type() != pugi::node_element) continue;
            const QName q = split_name(child.name());
            index_property(d, index, resolve_below(child, node, d.scope, q.prefix), q.local, {}, child);
        }
        descriptions_.push_back(std::move(d));
    }

    void index_property(Description& d, size_t index, std::string_view ns, std::string_view local,
                        pugi::xml_attribute attribute, pugi::xml_node element) {
        if (ns.empty() || ns == XMP_NS_RDF || ns == XML_NS) return;
        d.namespaces.emplace(ns);
        const auto& table = prop_table();
        for (size_t p = 0; p < PROP_COUNT; ++p) {
            if (table[p].ns == ns && table[p].local == local) {
                occurrences_[p].push_back({index, attribute, element});
                return;
            }
        }
    }

    std::optional<std::string> simple(Prop p) const {
        if (occurrences_[p].empty()) return std::nullopt;
        const Occurrence& o = occurrences_[p].front();
        return o.attribute ? std::string(o.attribute.value()) : element_text(o.element);
    }

    // The rdf:Seq, rdf:Bag or rdf:Alt inside a list property element, if any.
    pugi::xml_node container_of(const Occurrence& o) const {
        const Description& d = descriptions_[o.description];
        for (pugi::xml_node c : o.element.children()) {
            if (element_is(c, d.node, d.scope, XMP_NS_RDF, "Seq") || element_is(c, d.node, d.scope, XMP_NS_RDF, "Bag") ||
                element_is(c, d.node, d.scope, XMP_NS_RDF, "Alt"))
                return c;
        }
        return {};
    }

    std::vector<std::string> list(Prop p) const {
        if (occurrences_[p].empty()) return {};
        const Occurrence& o = occurrences_[p].front();
        if (o.attribute) return {o.attribute.value()};
        const pugi::xml_node container = container_of(o);
        if (!container) return {element_text(o.element)};
        const Description& d = descriptions_[o.description];
        std::vector<std::string> items;
        for (pugi::xml_node li : container.children())
            if (element_is(li, d.node, d.scope, XMP_NS_RDF, "li")) items.push_back(element_text(li));
        return items;
    }

    static std::vector<std::string> crop_texts(const std::optional<CropRect>& crop) {
        if (!crop) return {};
        return {format_crop(crop->left), format_crop(crop->top), format_crop(crop->right), format_crop(crop->bottom)};
    }

    void remove_all(Prop p) {
        for (const Occurrence& o : occurrences_[p]) {
            if (o.attribute)
                descriptions_[o.description].node.remove_attribute(o.attribute);
            else
                remove_element(o.element);
        }
        occurrences_[p].clear();
    }

    // Drops every occurrence but the first, which the caller rewrites.
    void keep_first_only(Prop p) {
        auto& occ = occurrences_[p];
        for (size_t i = 1; i < occ.size(); ++i) {
            if (occ[i].attribute)
                descriptions_[occ[i].description].node.remove_attribute(occ[i].attribute);
            else
                remove_element(occ[i].element);
        }
        if (occ.size() > 1) occ.resize(1);
    }

    void set_simple(Prop p, const std::string& value) {
        auto& occ = occurrences_[p];
        if (occ.empty()) {
            const size_t d = target_description(prop_table()[p].ns);
            const std::string name = qualified(d, p);
            pugi::xml_attribute a = descriptions_[d].node.append_attribute(name.c_str());
            a.set_value(value.c_str());
            occ.push_back({d, a, {}});
            return;
        }
        keep_first_only(p);
        Occurrence& o = occ.front();
        if (o.attribute) {
            o.attribute.set_value(value.c_str());
        } else {
            clear_element(o.element);
            o.element.append_child(pugi::node_pcdata).set_value(value.c_str());
        }
    }

    void set_list(Prop p, std::string_view container, std::string_view lang, const std::vector<std::string>& items) {
        auto& occ = occurrences_[p];
        pugi::xml_node element;
        size_t d = 0;
        if (!occ.empty() && occ.front().element) {
            keep_first_only(p);
            d = occ.front().description;
            element = occ.front().element;
            clear_element(element);
        } else {
            if (!occ.empty()) {
                d = occ.front().description;
                remove_all(p);
            } else {
                d = target_description(prop_table()[p].ns);
            }
            element = append_property_element(d, qualified(d, p));
            occ.push_back({d, {}, element});
        }
        const std::string_view rdf_prefix = split_name(descriptions_[d].node.name()).prefix;
        const std::string prefix = rdf_prefix.empty() ? std::string() : std::string(rdf_prefix) + ":";
        pugi::xml_node c = element.append_child((prefix + std::string(container)).c_str());
        for (const std::string& item : items) {
            pugi::xml_node li = c.append_child((prefix + "li").c_str());
            if (!lang.empty()) li.append_attribute("xml:lang").set_value(std::string(lang).c_str());
            li.append_child(pugi::node_pcdata).set_value(item.c_str());
        }
    }

    // New elements go before the closing tag, indented like their siblings.
    pugi::xml_node append_property_element(size_t d, const std::string& name) {
        pugi::xml_node desc = descriptions_[d].node;
        const pugi::xml_node last = desc.last_child();
        if (!last || !is_blank_text(last)) return desc.append_child(name.c_str());
        std::string indent = std::string(last.value()) + " ";
        for (pugi::xml_node c : desc.children()) {
            if (c.type() == pugi::node_element) {
                const pugi::xml_node before = c.previous_sibling();
                if (before && is_blank_text(before)) indent = before.value();
                break;
            }
        }
        pugi::xml_node element = desc.insert_child_before(pugi::node_element, last);
        element.set_name(name.c_str());
        desc.insert_child_before(pugi::node_pcdata, element).set_value(indent.c_str());
        return element;
    }

    // The first description that already holds something of this namespace, else the first one;
    // an empty rdf:RDF gets one.
    size_t target_description(std::string_view ns) {
        for (size_t i = 0; i < descriptions_.size(); ++i)
            if (descriptions_[i].namespaces.count(std::string(ns))) return i;
        if (descriptions_.empty()) {
            const std::string_view rdf_prefix = split_name(rdf_.name()).prefix;
            const std::string prefix = rdf_prefix.empty() ? std::string() : std::string(rdf_prefix) + ":";
            pugi::xml_node node = rdf_.append_child((prefix + "Description").c_str());
            node.append_attribute((prefix + "about").c_str()).set_value("");
            descriptions_.push_back({node, scope_at(node), {}});
        }
        return 0;
    }

    // prefix:local for a new property of description `d`, declaring the namespace when needed.
    std::string qualified(size_t d, Prop p) {
        const PropInfo& info = prop_table()[p];
        Description& desc = descriptions_[d];
        std::string prefix;
        const auto usual = desc.scope.find(std::string(info.prefix));
        if (usual != desc.scope.end() && usual->second == info.ns) {
            prefix = info.prefix;
        } else {
            for (const auto& [pfx, uri] : desc.scope) {
                if (valid_prefix(pfx) && uri == info.ns) {
                    prefix = pfx;
                    break;
                }
            }
        }
        if (prefix.empty()) {
            prefix = info.prefix;
            for (int n = 1; desc.scope.count(prefix); ++n) prefix = std::string(info.prefix) + std::to_string(n);
            pugi::xml_attribute last_declaration;
            for (pugi::xml_attribute a : desc.node.attributes())
                if (is_declaration(a.name())) last_declaration = a;
            const std::string attr_name = "xmlns:" + prefix;
            pugi::xml_attribute decl = last_declaration
                                           ? desc.node.insert_attribute_after(attr_name.c_str(), last_declaration)
                                           : desc.node.prepend_attribute(attr_name.c_str());
            decl.set_value(std::string(info.ns).c_str());
            desc.scope[prefix] = std::string(info.ns);
        }
        return prefix + ":" + std::string(info.local);
    }

    pugi::xml_document doc_;
    pugi::xml_node root_;
    pugi::xml_node rdf_;
    std::vector<Description> descriptions_;
    std::array<std::vector<Occurrence>, PROP_COUNT> occurrences_;
};

// A file another program was writing when it crashed, or that a file system extended after a
// crash, ends in NUL bytes: what comes before them is the document.
std::string_view without_trailing_nuls(std::string_view text) {
    while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
    return text;
}

// XML has no NUL character (the parser would stop there and drop the rest on saving), and sidecars
// are UTF-8.
bool parsable(std::string_view text) {
    return text.find('\0') == std::string_view::npos && is_valid_utf8(text);
}

// Loads the document the way every reader and writer here sees it; false when it is not a
// well-formed XMP document.
bool load_tree(XmpTree& tree, std::string_view text) {
    text = without_trailing_nuls(text);
    return parsable(text) && tree.load(text);
}

}  // namespace

XmpReading read_xmp_document(std::string_view text) {
    XmpReading r;
    // An empty file holds nothing anybody could lose.
    if (trim_white_space(without_trailing_nuls(text)).empty()) {
        r.kind = XmpDocumentKind::own;
        return r;
    }
    XmpTree tree;
    if (!load_tree(tree, text)) return r;
    r.kind = tree.holds_only_ours() ? XmpDocumentKind::own : XmpDocumentKind::foreign;
    r.properties = tree.read();
    return r;
}

XmpDocumentKind classify_xmp_document(std::string_view text) { return read_xmp_document(text).kind; }

std::optional<XmpRawProperties> read_xmp_properties_xml(std::string_view text) {
    XmpTree tree;
    if (!load_tree(tree, text)) return std::nullopt;
    return tree.read();
}

std::optional<std::string> update_foreign_xmp(std::string_view text, const XmpRawProperties& desired) {
    XmpTree tree;
    if (!load_tree(tree, text)) return std::nullopt;
    const bool had_nuls = without_trailing_nuls(text).size() != text.size();
    if (!tree.update(desired) && !had_nuls) return std::string(text);
    std::string updated = tree.save();
    // Never hand back a document that would not load again: better leave the file as it is.
    XmpTree check;
    if (!check.load(updated)) return std::nullopt;
    return updated;
}

std::optional<std::string> set_xmp_description(std::string_view text, const std::string& description,
                                               std::string_view lang) {
    XmpTree tree;
    if (!load_tree(tree, text)) return std::nullopt;
    tree.set_description(xml_text(description), lang);
    std::string updated = tree.save();
    XmpTree check;
    if (!check.load(updated)) return std::nullopt;
    return updated;
}

}  // namespace tessaron
