// The PDM and life-cycle fields of design files: life-cycle data beyond the identifiers,
// customised types, document owners, kinds, files and filtering options, and the named
// extensions and geolocation of products; read into the in-memory objects and written back
// through the exchange interfaces.
#include "QORExchangeDesignJson.h"
#include "QORTie.h"

namespace qor_design {

namespace {

// Value, role and organization go in together as one triple. IdentifiersOf later puts them
// together again by position, so the three must stay in step.
void Identifiers(const JsonReader& r, const Value& object, const Path& path, std::string_view key,
                 QORExchangeLifeCycleLists& lists) {
  r.EachObject(object, path, key, [&](const Value& entry, const Path& at) {
    r.Keys(entry, at, {"value", "role", "organization"});
    lists.Add(r.Text(entry, at, "value"), r.Text(entry, at, "role"), r.Text(entry, at, "organization"));
  });
}

// Appends to the list without clearing it, so entries already there stay in front. An empty text
// is accepted here; a value that is no text is not.
void Texts(const JsonReader& r, const Value& object, const Path& path, std::string_view key,
           QORListValQORUnicodeString& texts) {
  const Value* array = r.Array(object, path, key);
  for (std::size_t i = 0; array && i < array->size(); ++i) {
    if (!(*array)[i].is_string()) r.Fail(Index(path, key, i), "expected a text");
    texts.Append(QORUnicodeString((*array)[i].Text()));
  }
}

// An empty text leaves its key out, so the written file does not tell an empty field from one
// never given.
void PutTextIf(ojson& out, const char* key, const QORUnicodeString& text) {
  if (!text.IsEmpty()) out[key] = text.ToUTF8();
}

ojson TextsOf(const QORListValQORUnicodeString& texts) {
  ojson array = ojson::array();
  for (const QORUnicodeString& text : texts) array.push_back(text.ToUTF8());
  return array;
}

// The values decide how many entries there are. With two values and one role, the second entry
// gets no role; roles or organizations beyond the last value are not written.
ojson IdentifiersOf(const QORListValQORUnicodeString& values, const QORListValQORUnicodeString& roles,
                    const QORListValQORUnicodeString& organizations) {
  ojson entries = ojson::array();
  // These lists count from 1, so the loop runs up to and including Size().
  for (int i = 1; i <= values.Size(); ++i) {
    ojson entry = ojson::object();
    PutTextIf(entry, "value", values[i]);
    if (i <= roles.Size()) PutTextIf(entry, "role", roles[i]);
    if (i <= organizations.Size()) PutTextIf(entry, "organization", organizations[i]);
    entries.push_back(entry);
  }
  return entries;
}

}  // namespace

// Reads from two levels: the "lifecycle_data" block, and the customised type with its markers,
// which stand beside the block in the object itself. ReadHeaderPDM calls it for the document with
// the header as the object.
void ReadLifeCycleData(const JsonReader& r, const Value& object, const Path& path, QORExchangeMemPLMHolder& holder) {
  if (const Value* block = r.Object(object, path, "lifecycle_data")) {
    const Path at = Member(path, "lifecycle_data");
    r.Keys(*block, at, {"name", "revision", "versions", "created", "updated", "maturity", "attributes"});
    QORExchangeLifeCycleData& data = holder.LifeCycle();
    data.name = r.Text(*block, at, "name");
    data.revision = r.Text(*block, at, "revision");
    Identifiers(r, *block, at, "versions", data.versions);
    data.created = r.Text(*block, at, "created");
    data.updated = r.Text(*block, at, "updated");
    data.maturity = r.Text(*block, at, "maturity");
    const Value* pairs = r.Array(*block, at, "attributes");
    for (std::size_t i = 0; pairs && i < pairs->size(); ++i) {
      const Value& pair = (*pairs)[i];
      // The size is tested before the two elements are looked at, so a short pair never gets
      // indexed. ["colour", "red"] passes; ["colour"] and ["size", 3] fail.
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
        r.Fail(Index(at, "attributes", i), "expected a [key, value] pair of texts");
      data.AddAttribute(QORUnicodeString(pair[0].Text()), QORUnicodeString(pair[1].Text()));
    }
  }
  const QORUnicodeString type = r.Text(object, path, "customized_type");
  // The markers are collected in a local list first, because they reach the holder together with
  // the type or not at all.
  QORListValQORUnicodeString markers;
  Texts(r, object, path, "property_sets", markers);
  // Without this check, markers given without a type would be dropped silently, as the next step
  // stores nothing when the type is empty.
  if (!markers.IsEmpty() && type.IsEmpty())
    r.Fail(Member(path, "property_sets"), "property set markers need a customized_type");
  if (!type.IsEmpty()) holder.SetCustomizedType(type, std::move(markers));
}

void ReadProductPDM(const JsonReader& r, const Value& object, const Path& path, QORExchangeMemProduct& product) {
  r.EachObject(object, path, "extensions", [&](const Value& entry, const Path& at) {
    r.Keys(entry, at, {"name", "properties"});
    // AddExtension creates the extension under its name, and PropertyLists then fills what it
    // returns.
    r.PropertyLists(entry, at, "properties", product.AddExtension(r.Text(entry, at, "name")));
  });
  if (const Value* block = r.Object(object, path, "geolocation")) {
    const Path at = Member(path, "geolocation");
    r.Keys(*block, at, {"description", "authority", "version", "code", "properties"});
    QORExchangeGeoLocationData& data = product.GeoLocation();
    // The order of these keys fixes the places in crs: 0 is the description, 3 the code.
    // PutProductPDM names the places in the same order, so a change here must be made there too.
    const char* keys[] = {"description", "authority", "version", "code"};
    for (int i = 0; i < 4; ++i) data.crs[i] = r.Text(*block, at, keys[i]);
    r.EachObject(*block, at, "properties", [&](const Value& entry, const Path& p) {
      r.Keys(entry, p, {"name", "value", "type"});
      // Every property appends to all three lists, even with an empty value or type. One index
      // then reads the same property from each list, which PutProductPDM relies on.
      data.names.Append(r.Text(entry, p, "name", true));
      data.values.Append(r.Text(entry, p, "value"));
      data.types.Append(r.Text(entry, p, "type"));
    });
  }
}

void ReadHeaderPDM(const JsonReader& r, const Value& header, const Path& path, QORExchangeMemInputDocument& document) {
  QORExchangeHeaderData& data = document.Header();
  data.person = r.Text(header, path, "person");
  data.organization = r.Text(header, path, "organization");
  data.kind = r.Integer(header, path, "kind", 0);
  Texts(r, header, path, "files", data.files);
  // The presence of the key matters, not just its value: "tessellated": false sets hasFiltering
  // and leaves the request false, while a missing key leaves both fields untouched.
  if (header.Find("tessellated")) {
    data.hasFiltering = true;
    data.tessellatedRequested = r.Bool(header, path, "tessellated", false);
  }
  // These identifiers belong to the document itself and are separate from the "versions" inside
  // "lifecycle_data".
  r.EachObject(header, path, "lifecycle", [&](const Value& entry, const Path& at) {
    r.Keys(entry, at, {"value", "role", "organization"});
    document.AddLifeCycleIdentifier(r.Text(entry, at, "value"), r.Text(entry, at, "role"),
                                    r.Text(entry, at, "organization"));
  });
  ReadLifeCycleData(r, header, path, document);
}

// Goes from the interface to the implementing object and casts that to the in-memory holder. An
// object of another implementation has no such holder, and nothing is written for it.
void PutLifeCycleData(ojson& out, QORBaseUnknown* object) {
  const auto* holder = dynamic_cast<const QORExchangeMemPLMHolder*>(QORGetImplObject(object));
  if (!holder) return;
  // A record whose fields are all empty still gives an empty block; no record gives no block.
  if (const QORExchangeLifeCycleData* data = holder->GetLifeCycleExtra()) {
    ojson block = ojson::object();
    PutTextIf(block, "name", data->name);
    PutTextIf(block, "revision", data->revision);
    if (!data->versions.IsEmpty())
      block["versions"] = IdentifiersOf(data->versions.values, data->versions.roles, data->versions.organizations);
    PutTextIf(block, "created", data->created);
    PutTextIf(block, "updated", data->updated);
    PutTextIf(block, "maturity", data->maturity);
    if (!data->attributeKeys.IsEmpty()) {
      ojson pairs = ojson::array();
      // Keys and values are two lists with a common index counting from 1, so there must be a
      // value for every key.
      for (int i = 1; i <= data->attributeKeys.Size(); ++i)
        pairs.push_back({data->attributeKeys[i].ToUTF8(), data->attributeValues[i].ToUTF8()});
      block["attributes"] = pairs;
    }
    out["lifecycle_data"] = block;
  }
  // Written next to the block, not into it, because ReadLifeCycleData looks for both keys in the
  // enclosing object.
  PutTextIf(out, "customized_type", holder->CustomizedType());
  if (!holder->SetMarkers().IsEmpty()) out["property_sets"] = TextsOf(holder->SetMarkers());
}

// Each part is written when the object offers the matching interface; otherwise the handle is
// empty and its key is left out.
void PutProductPDM(ojson& out, QORBaseUnknown* object) {
  if (const QORIExchangeProductWithExtension_var extensions{object}) {
    int count = 0;
    extensions->GetExtensionCount(count);
    ojson entries = ojson::array();
    for (int i = 1; i <= count; ++i) {
      ojson entry = ojson::object();
      QORUnicodeString name;
      extensions->GetExtensionName(i, name);
      PutTextIf(entry, "name", name);
      QORIExchangeUserProperties_var properties;
      QORListValQORUnicodeString names, values, types, formatted, groups;
      // The order of the tests matters: the properties are asked for their lists after the call
      // succeeded and the handle is set. If a step fails, the extension is still written, with its
      // name alone, and the later ones keep their order.
      if (SUCCEEDED(extensions->GetExtension(i, properties)) && properties &&
          SUCCEEDED(properties->GetUserProperties(names, values, types, formatted, groups))) {
        ojson list = ojson::array();
        // The names set the count, and the other four lists are read at the same index, so they
        // must be as long as the names.
        for (int k = 1; k <= names.Size(); ++k) {
          ojson property = {{"name", names[k].ToUTF8()}};
          PutTextIf(property, "value", values[k]);
          PutTextIf(property, "type", types[k]);
          PutTextIf(property, "formatted", formatted[k]);
          PutTextIf(property, "group", groups[k]);
          list.push_back(property);
        }
        entry["properties"] = list;
      }
      entries.push_back(entry);
    }
    out["extensions"] = entries;
  }
  if (const QORIExchangeGeoLocation_var location{object}) {
    QORUnicodeString texts[8];
    ojson block = ojson::object();
    if (SUCCEEDED(location->GetCoordinateReferenceSystem(texts))) {
      const char* keys[] = {"description", "authority", "version", "code"};
      // The first four of the eight texts are written, under the keys by which ReadProductPDM
      // fills crs.
      for (int i = 0; i < 4; ++i) PutTextIf(block, keys[i], texts[i]);
    }
    QORListValQORUnicodeString names, values, types;
    if (SUCCEEDED(location->GetGeoLocationProperties(names, values, types)) && !names.IsEmpty()) {
      ojson list = ojson::array();
      for (int i = 1; i <= names.Size(); ++i) {
        ojson property = {{"name", names[i].ToUTF8()}};
        PutTextIf(property, "value", values[i]);
        PutTextIf(property, "type", types[i]);
        list.push_back(property);
      }
      block["properties"] = list;
    }
    // Written even when the block stayed empty, so that the product is read back as having a
    // geolocation.
    out["geolocation"] = block;
  }
}

void PutHeaderPDM(ojson& block, QORIExchangeInputDocument* document) {
  if (const QORIExchangeDocumentHeaderInfo_var header{document}) {
    QORUnicodeString person, organization;
    if (SUCCEEDED(header->GetDocumentOwner(person, organization))) {
      PutTextIf(block, "person", person);
      PutTextIf(block, "organization", organization);
    }
    // Kind 0 is what ReadHeaderPDM takes when the key is missing, so it is left out.
    if (int kind = 0; SUCCEEDED(header->GetDocumentKind(kind)) && kind != 0) block["kind"] = kind;
  }
  if (const QORIExchangeDocumentFiles_var files{document}) {
    QORListValQORUnicodeString paths;
    if (SUCCEEDED(files->GetDocumentFiles(paths)) && !paths.IsEmpty()) block["files"] = TextsOf(paths);
  }
  if (const QORIExchangeFilteringOptions_var filtering{document}) {
    bool tessellated = false;
    // Here false is written too, since ReadHeaderPDM takes the mere presence of the key as a sign
    // that filtering options exist. Leaving false out would lose them on the next read.
    if (SUCCEEDED(filtering->IsTessellatedRepresentationRequested(tessellated))) block["tessellated"] = tessellated;
  }
  if (const QORIExchangeProductLifeCycle_var lifeCycle{document}) {
    QORListValQORUnicodeString values, roles, organizations;
    if (SUCCEEDED(lifeCycle->GetLifeCycleIdentifiers(values, roles, organizations)) && !values.IsEmpty())
      block["lifecycle"] = IdentifiersOf(values, roles, organizations);
  }
  // Adds the life-cycle block, the customised type and the markers to the same header object,
  // where ReadHeaderPDM looks for them.
  PutLifeCycleData(block, document);
}

}  // namespace qor_design
