#include "XmlRead.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

namespace xmlcheck {

namespace {

std::string Text(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : ""; }

// The element's name as written: its prefix, ":", its local name.
std::string QualifiedName(const xmlNode* node) {
  std::string name = Text(node->name);
  if (node->ns && node->ns->prefix) name = Text(node->ns->prefix) + ":" + name;
  return name;
}

Element Convert(const xmlNode* node) {
  Element e;
  e.name = QualifiedName(node);
  e.line = static_cast<int>(xmlGetLineNo(node));
  // Namespace declarations are attributes as written.
  for (const xmlNs* ns = node->nsDef; ns; ns = ns->next)
    e.attributes.emplace_back(ns->prefix ? "xmlns:" + Text(ns->prefix) : std::string("xmlns"), Text(ns->href));
  for (const xmlAttr* a = node->properties; a; a = a->next) {
    std::string name = Text(a->name);
    if (a->ns && a->ns->prefix) name = Text(a->ns->prefix) + ":" + name;
    xmlChar* value = xmlNodeListGetString(node->doc, a->children, 1);
    e.attributes.emplace_back(name, Text(value));
    xmlFree(value);
  }
  for (const xmlNode* c = node->children; c; c = c->next) {
    if (c->type == XML_ELEMENT_NODE)
      e.children.push_back(Convert(c));
    else if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE)
      e.text += Text(c->content);
  }
  return e;
}

void Walk(const Element& e, const auto& visit) {
  visit(e);
  for (const Element& c : e.children) Walk(c, visit);
}

// The "Id" of an element: its "id" attribute, else its first identifier's.
std::string IdOf(const Element* id) {
  if (!id) return {};
  if (const std::string* v = id->Attr("id")) return *v;
  if (const Element* first = id->Child("Identifier")) return first->AttrOr("id");
  return {};
}

std::string CharacterString(const Element* holder) {
  const Element* s = holder ? holder->Child("CharacterString") : nullptr;
  return s ? s->text : std::string();
}

std::string ClassString(const Element* holder) {
  const Element* s = holder ? holder->Child("ClassString") : nullptr;
  return s ? s->text : std::string();
}

std::vector<double> Numbers(const std::string& text, int line) {
  std::vector<double> values;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    while (p < end && *p == ' ') ++p;
    if (p == end) break;
    double v = 0;
    const auto [next, ec] = std::from_chars(p, end, v);
    if (ec != std::errc() || !std::isfinite(v))
      throw std::runtime_error("line " + std::to_string(line) + ": '" + text + "' is no list of finite numbers");
    values.push_back(v);
    p = next;
  }
  return values;
}

class Index {
 public:
  explicit Index(const Element& root) {
    Walk(root, [this](const Element& e) {
      if (const std::string* uid = e.Attr("uid")) byUid_.emplace(*uid, &e);
    });
  }
  const Element* Find(const std::string& uid) const {
    const auto it = byUid_.find(uid);
    return it == byUid_.end() ? nullptr : it->second;
  }
  std::vector<Identifier> Identifiers(const Element* id) const {
    std::vector<Identifier> list;
    if (!id) return list;
    for (const Element* i : id->ChildrenNamed("Identifier")) {
      Identifier identifier{i->AttrOr("uid"), i->AttrOr("id"), {}, i->AttrOr("idContextRef")};
      if (const std::string* role = i->Attr("idRoleRef"))
        if (const Element* roleClass = Find(*role)) identifier.role = IdOf(roleClass->Child("Id"));
      list.push_back(std::move(identifier));
    }
    return list;
  }

 private:
  std::unordered_map<std::string, const Element*> byUid_;
};

}  // namespace

const std::string* Element::Attr(std::string_view attribute) const {
  for (const auto& [n, v] : attributes)
    if (n == attribute) return &v;
  return nullptr;
}

std::string Element::AttrOr(std::string_view attribute, std::string fallback) const {
  const std::string* v = Attr(attribute);
  return v ? *v : fallback;
}

const Element* Element::Child(std::string_view childName) const {
  for (const Element& c : children)
    if (c.name == childName) return &c;
  return nullptr;
}

std::vector<const Element*> Element::ChildrenNamed(std::string_view childName) const {
  std::vector<const Element*> list;
  for (const Element& c : children)
    if (c.name == childName) list.push_back(&c);
  return list;
}

std::vector<std::string> Element::ChildNames() const {
  std::vector<std::string> names;
  for (const Element& c : children) names.push_back(c.name);
  return names;
}

Document ReadText(std::string_view text) {
  xmlParserCtxtPtr context = xmlNewParserCtxt();
  if (!context) throw std::runtime_error("libxml2 has no parser");
  xmlDocPtr doc = xmlCtxtReadMemory(context, text.data(), static_cast<int>(text.size()), "file.xml", nullptr,
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) {
    const xmlError* error = xmlCtxtGetLastError(context);
    const std::string message = error && error->message ? error->message : "unknown error";
    const int line = error ? error->line : 0;
    xmlFreeParserCtxt(context);
    throw std::runtime_error("not well formed, line " + std::to_string(line) + ": " + message);
  }
  Document document;
  document.declared = text.starts_with("<?xml");
  document.version = Text(doc->version);
  document.encoding = Text(doc->encoding);
  document.root = Convert(xmlDocGetRootElement(doc));
  xmlFreeDoc(doc);
  xmlFreeParserCtxt(context);
  return document;
}

Document ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path + ": cannot be read");
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  try {
    return ReadText(bytes);
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(path + ": " + e.what());
  }
}

std::vector<std::string> CheckReferences(const Document& document) {
  std::vector<std::string> faults;
  std::unordered_map<std::string, int> uids;  // uid -> line of its first element
  Walk(document.root, [&](const Element& e) {
    if (const std::string* uid = e.Attr("uid")) {
      if (uid->empty()) faults.push_back("line " + std::to_string(e.line) + ": <" + e.name + "> has an empty uid");
      if (const auto [it, fresh] = uids.emplace(*uid, e.line); !fresh)
        faults.push_back("line " + std::to_string(e.line) + ": uid '" + *uid + "' of <" + e.name +
                         "> is the uid of line " + std::to_string(it->second) + " too");
    }
  });
  Walk(document.root, [&](const Element& e) {
    for (const char* reference : {"uidRef", "idRoleRef", "idContextRef"})
      if (const std::string* target = e.Attr(reference); target && !uids.contains(*target))
        faults.push_back("line " + std::to_string(e.line) + ": " + reference + " '" + *target + "' of <" + e.name +
                         "> names no uid of the file");
  });
  return faults;
}

const Part* ProductStructure::PartById(std::string_view id) const {
  for (const Part& p : parts)
    if (p.id == id) return &p;
  return nullptr;
}

std::pair<const Part*, const PartVersion*> ProductStructure::OwnerOfView(std::string_view viewUid) const {
  for (const Part& p : parts)
    for (const PartVersion& v : p.versions)
      for (const PartView& w : v.views)
        if (w.uid == viewUid) return {&p, &v};
  return {nullptr, nullptr};
}

const File* ProductStructure::FileByUid(std::string_view uid) const {
  for (const File& f : files)
    if (f.uid == uid) return &f;
  return nullptr;
}

const Occurrence* ProductStructure::OccurrenceByUid(std::string_view uid) const {
  for (const Part& p : parts)
    for (const PartVersion& v : p.versions)
      for (const PartView& w : v.views)
        for (const Occurrence& o : w.occurrences)
          if (o.uid == uid) return &o;
  return nullptr;
}

ProductStructure ReadProductStructure(const Document& document) {
  const Element& root = document.root;
  const Element* header = root.Child("Header");
  const Element* container = root.Child("DataContainer");
  if (!header || !container) throw std::runtime_error("<" + root.name + "> has no Header or no DataContainer");
  const Index index(root);

  ProductStructure ps;
  ps.rootName = root.name;
  ps.rootAttributes = root.attributes;
  ps.header.children = header->ChildNames();
  const auto text = [&](const char* name) {
    const Element* e = header->Child(name);
    return e ? e->text : std::string();
  };
  const auto nested = [&](const char* name) {
    const Element* e = header->Child(name);
    const Element* n = e ? e->Child("Name") : nullptr;
    return n ? n->text : std::string();
  };
  ps.header.name = text("Name");
  ps.header.timeStamp = text("TimeStamp");
  ps.header.author = nested("Author");
  ps.header.organization = nested("Organization");
  ps.header.preprocessor = text("PreprocessorVersion");
  ps.header.originatingSystem = text("OriginatingSystem");
  ps.header.authorization = text("Authorization");
  for (const Element* d : header->ChildrenNamed("Documentation")) ps.header.documentation.push_back(d->text);
  ps.dataContainerChildren = container->ChildNames();

  std::unordered_map<std::string, std::string> viewOfOccurrence;
  for (const Element* p : container->ChildrenNamed("Part")) {
    Part part;
    part.uid = p->AttrOr("uid");
    part.id = IdOf(p->Child("Id"));
    part.identifiers = index.Identifiers(p->Child("Id"));
    part.name = CharacterString(p->Child("Name"));
    if (const Element* types = p->Child("PartTypes"))
      for (const Element* t : types->ChildrenNamed("ClassString")) part.types.push_back(t->text);
    const Element* versions = p->Child("Versions");
    for (const Element* v : versions ? versions->ChildrenNamed("PartVersion") : std::vector<const Element*>{}) {
      PartVersion version{v->AttrOr("uid"), IdOf(v->Child("Id")), CharacterString(v->Child("Description")),
                          index.Identifiers(v->Child("Id")), {}};
      const Element* views = v->Child("Views");
      for (const Element* w : views ? views->ChildrenNamed("PartView") : std::vector<const Element*>{}) {
        PartView view;
        view.uid = w->AttrOr("uid");
        view.type = w->AttrOr("xsi:type");
        if (const Element* c = w->Child("InitialContext")) view.initialContext = c->AttrOr("uidRef");
        view.assemblyType = ClassString(w->Child("AssemblyType"));
        for (const Element* c : w->ChildrenNamed("ClassifiedAs"))
          for (const Element* cl : c->ChildrenNamed("Classification")) view.classifications.push_back(cl->AttrOr("uidRef"));
        for (const Element* d : w->ChildrenNamed("DocumentAssignment")) {
          const Element* assigned = d->Child("AssignedDocument");
          view.documents.push_back({d->AttrOr("uid"), assigned ? assigned->AttrOr("uidRef") : std::string(),
                                    ClassString(d->Child("Role"))});
        }
        for (const Element* o : w->ChildrenNamed("Occurrence")) {
          view.occurrences.push_back(
              {o->AttrOr("uid"), o->AttrOr("xsi:type"), IdOf(o->Child("Id")), index.Identifiers(o->Child("Id"))});
          viewOfOccurrence[o->AttrOr("uid")] = view.uid;
        }
        for (const Element* r : w->ChildrenNamed("ViewOccurrenceRelationship")) {
          Usage usage;
          usage.uid = r->AttrOr("uid");
          usage.type = r->AttrOr("xsi:type");
          usage.description = CharacterString(r->Child("Description"));
          usage.relationType = ClassString(r->Child("RelationType"));
          usage.parentView = view.uid;
          if (const Element* related = r->Child("Related")) usage.occurrence = related->AttrOr("uidRef");
          const Element* placement = r->Child("Placement");
          const Element* transformation = placement ? placement->Child("CartesianTransformation") : nullptr;
          const Element* rotation = transformation ? transformation->Child("RotationMatrix") : nullptr;
          const Element* translation = transformation ? transformation->Child("TranslationVector") : nullptr;
          if (rotation && translation) {
            usage.placed = true;
            usage.rotationText = rotation->text;
            usage.translationText = translation->text;
            const std::vector<double> r9 = Numbers(rotation->text, rotation->line);
            const std::vector<double> t3 = Numbers(translation->text, translation->line);
            if (r9.size() != 9 || t3.size() != 3)
              throw std::runtime_error("line " + std::to_string(rotation->line) + ": a placement of " +
                                       std::to_string(r9.size()) + " and " + std::to_string(t3.size()) + " numbers");
            std::copy(r9.begin(), r9.end(), usage.rotation.begin());
            std::copy(t3.begin(), t3.end(), usage.translation.begin());
          }
          ps.usages.push_back(std::move(usage));
        }
        version.views.push_back(std::move(view));
      }
      part.versions.push_back(std::move(version));
    }
    ps.parts.push_back(std::move(part));
  }
  for (const Element* f : container->ChildrenNamed("File")) {
    File file;
    file.uid = f->AttrOr("uid");
    file.type = f->AttrOr("xsi:type");
    file.fileType = ClassString(f->Child("FileType"));
    file.identifiers = index.Identifiers(f->Child("Id"));
    const Element* locations = f->Child("Locations");
    if (const Element* item = locations ? locations->Child("ExternalItem") : nullptr) {
      file.locationId = IdOf(item->Child("Id"));
      const Element* source = item->Child("Source");
      if (const Element* folder = source ? source->Child("IdentifierString") : nullptr) file.location = folder->text;
    }
    if (const Element* format = f->Child("FileFormat")) {
      file.formatUid = format->AttrOr("uidRef");
      if (const Element* property = index.Find(file.formatUid)) {
        file.characterCode = ClassString(property->Child("CharacterCode"));
        file.dataFormat = ClassString(property->Child("DataFormat"));
      }
    }
    if (const Element* content = f->Child("FileContent"))
      if (const Element* types = content->Child("GeometryTypes"))
        for (const Element* c : types->ChildrenNamed("Classification")) file.geometryTypes.push_back(c->AttrOr("uidRef"));
    ps.files.push_back(std::move(file));
  }
  for (Usage& usage : ps.usages)
    if (const auto it = viewOfOccurrence.find(usage.occurrence); it != viewOfOccurrence.end()) usage.childView = it->second;
  return ps;
}

}  // namespace xmlcheck
