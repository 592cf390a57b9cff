// Effectivities and variant choices: dated, serial and conditional effectivities with their
// condition trees, the variant categories and variant choices the conditions name, and
// their assignments to the product conceptUid of the effectivity's context.
#include <algorithm>

#include "QORDXEnvironmentVariable.h"
#include "QORExchangeErr.h"
#include "QORStepTools.h"
#include "QORStepXMLVocabulary.h"
#include "QORStepXMLWriterService.h"

namespace {

constexpr const char* kIdentificationRole = "identification information";

// A bit test, not a comparison: one of the two bits is enough. Specifications are not covered, so
// callers that accept them too test for that kind separately.
bool IsConditionKind(int kind) { return (kind & (kQOREffEvolution | kQOREffVariant)) != 0; }

// Switches variant choices on as a whole. When it is off, a lone specification gives no
// effectivity, and specifications inside a condition are passed over as operands.
bool SpecificationsOn() { return QORDXEnvironmentVariable::HasBeenSet("STEPPDM_Configuration"); }

// The domain model (levels 2 and 3) names and orders some children otherwise than the business
// object model (levels 0 and 1).
bool DomainModelLevel() {
  const int level = QORStepTools::GetXMLSchemasForExport() & 0xFF;
  return level == 2 || level == 3;
}

// Starts from "none" and ignores the result of GetKind, so a call that fails without writing reads
// as an element with no kind. The element is dereferenced unchecked; callers test it for null
// first.
int KindOf(const QORIExchangeEffectivityElement_var& element) {
  int kind = kQOREffNone;
  element->GetKind(kind);
  return kind;
}

int OperatorOf(const QORIExchangeEffectivityElement_var& element) {
  int op = kQOREffOpNone;
  element->GetOperator(op);
  return op;
}

// Receives the three outputs of GetSpecificationDescription. The kind number is 1 for a variant, 2
// for an option and 3 for a pack, as KindWord spells out.
struct Description {
  int kind = 0;
  QORListValQORUnicodeString variants;
  QORUnicodeString category;
};

// These words go into lookup keys, not into the XML. The XML shows the kind through
// ImplicitExclusiveCondition on the category and Package on the choice.
const char* KindWord(int kind) {
  switch (kind) {
    case 1: return "variant";
    case 2: return "option";
    case 3: return "pack";
    default: return "";
  }
}

const char* ConditionKindWord(int kind) {
  switch (kind) {
    case kQOREffCoupled: return "coupled";
    case kQOREffEvolution: return "evolution";
    case kQOREffVariant: return "variant";
    default: return "";
  }
}

// The second part of a condition's key, after the kind word: a variant condition with "and" gives
// "variant-and-condition". An operator without a case adds nothing.
const char* OperatorKeyWord(int op) {
  switch (op) {
    case kQOREffAnd: return "-and";
    case kQOREffEquals: return "-equals";
    case kQOREffNot: return "-not";
    case kQOREffOr: return "-or";
    default: return "";
  }
}

// The two ways one operator is written: the xsi:type of the condition element and the class string
// in its ConditionType child.
struct ConditionType {
  const char* type;
  const char* word;
};

// Falls back to "equals", so a lone specification without an operator becomes an equals condition
// with that specification as its operand.
ConditionType ConditionTypeOf(int op) {
  switch (op) {
    case kQOREffAnd: return {"n0:AndCondition", "and"};
    case kQOREffOr: return {"n0:OrCondition", "or"};
    case kQOREffNot: return {"n0:NotCondition", "not"};
    default: return {"n0:EqualsCondition", "equals"};
  }
}

// Collects the choices by category without repeats. Adding (SC1, SP1), (SC1, SP2) and (SC1, SP1)
// again leaves one entry, SC1 with SP1 and SP2. A category's choices keep the order in which they
// were first named.
void AddToSet(QORStepXMLWriterService::SpecificationSet& set, const QORDXUnicodeString& category,
              const QORDXUnicodeString& choice) {
  auto entry = std::find_if(set.begin(), set.end(), [&](const auto& e) { return e.first == category; });
  // insert returns the position of the new entry, so the lines below work the same for a new
  // category and a known one.
  if (entry == set.end()) entry = set.insert(set.end(), {category, {}});
  if (std::find(entry->second.begin(), entry->second.end(), choice) == entry->second.end())
    entry->second.push_back(choice);
}

}  // namespace

// Turns an element into text that identifies it by content, so that equal effectivities share one
// XML element. A serial range 1 to 10 in context "C1" gives "ctx:C1type:units:1e:10". The text is
// appended to key, so callers pass an empty string. Changing the format changes which
// effectivities count as equal.
HRESULT QORStepXMLWriterService::BuildEffectivityKey(const QORIExchangeEffectivityElement_var& element,
                                                     QORUnicodeString& key) {
  if (!element) return E_INVALIDARG;
  QORUnicodeString context;
  element->GetContextName(context);
  key += "ctx:";
  key += context;
  key += "type:";
  const int kind = KindOf(element);
  if (kind == kQOREffSerial || kind == kQOREffDated) {
    QORUnicodeString start, end;
    if (kind == kQOREffSerial)
      element->GetUnitRange(start, end);
    else
      element->GetDateRange(start, end);
    key += kind == kQOREffSerial ? "unit" : "date";
    key += "s:";
    key += start;
    key += "e:";
    key += end;
  } else if (kind == kQOREffSpecification) {
    key += "specification";
    Description d;
    element->GetSpecificationDescription(d.kind, d.variants, d.category);
    key += "type:";
    key += KindWord(d.kind);
    key += "cname:";
    key += d.category;
    key += "vnames:";
    key += "[";
    for (const QORUnicodeString& name : d.variants) key += name;
    key += "]";
  } else if (IsConditionKind(kind)) {
    // Conditions nest their children's keys in brackets. In context "C1", a variant "equals"
    // condition on Red of Color gives
    // "ctx:C1type:variant-equals-condition[ctx:C1type:specificationtype:variantcname:Colorvnames:[Red]]".
    key += ConditionKindWord(kind);
    key += OperatorKeyWord(OperatorOf(element));
    key += "-condition";
    key += "[";
    QORListValQORIExchangeEffectivityElement_var children;
    element->GetChildren(children);
    // Children are taken in their given order, so "A and B" and "B and A" have different keys. A
    // null child returns E_INVALIDARG from the recursive call and adds nothing.
    for (const QORIExchangeEffectivityElement_var& child : children) {
      QORUnicodeString childKey;
      if (BuildEffectivityKey(child, childKey) == S_OK) key += childKey;
    }
    key += "]";
  }
  return S_OK;
}

// Writes one effectivity without looking for an equal one; FindOrCreateEffectivity does that. The
// refusals (null element, no kind, specifications switched off, serial range without a start) all
// come before the first element is made, so a null result leaves nothing behind in the document.
QORStepXMLNode QORStepXMLWriterService::CreateEffectivity(const QORIExchangeEffectivityElement_var& element) {
  if (!element) return {};
  const int kind = KindOf(element);
  if (kind == kQOREffNone || (kind == kQOREffSpecification && !SpecificationsOn())) return {};
  QORUnicodeString context;
  element->GetContextName(context);
  QORUnicodeString start, end;
  // The range is read this early so that it can be checked before anything is written. The serial
  // branch below uses the same start and end again.
  if (kind == kQOREffSerial) {
    element->GetUnitRange(start, end);
    // Both schemas require the start of a serial range: an effectivity without one would make
    // the file invalid.
    if (start.IsEmpty()) {
      if (QORExchangeErr* sink = GetExchangeErr())
        sink->PutMsgPars("QORStepMsg", "QORStepMsg.Exp.SerialEffectivityWithoutStart", {context});
      return {};
    }
  }

  // Fetched before the effectivity is written, since its uid goes into EffectivityContext and, for
  // conditional kinds, the condition itself hangs below it.
  const QORStepXMLNode productConcept = ContextProductConcept(context);
  const QORStepXMLNode effectivity = CreateElement(_DataContainer, "Effectivity", "Eff");
  const bool domainModel = DomainModelLevel();
  // A lone specification is handled as a condition with a single operand, so it takes the same
  // branch as a condition tree.
  const bool conditional = IsConditionKind(kind) || kind == kQOREffSpecification;
  // The domain model puts the configuration type before the context.
  if (!(conditional && domainModel))
    AddChildWithAttribute(effectivity, "EffectivityContext", "uidRef", productConcept.GetAttribute("uid"));

  if (kind == kQOREffDated) {
    effectivity.SetAttribute("xsi:type", "n0:DatedEffectivity");
    element->GetDateRange(start, end);
    // The end is written before the start, and an open side is simply left out. The serial branch
    // keeps the same order.
    if (!end.IsEmpty()) AddChildWithNestedValue(effectivity, "EndDefinition", "DateTimeString", end);
    if (!start.IsEmpty()) AddChildWithNestedValue(effectivity, "StartDefinition", "DateTimeString", start);
  } else if (kind == kQOREffSerial) {
    effectivity.SetAttribute("xsi:type", "n0:SerialEffectivity");
    // A serial range may be open at the end but not at the start, so the end is tested and the
    // start is written unconditionally. The child names follow the schema level: EndId and StartId
    // for the domain model, EndNumber and StartNumber otherwise.
    if (!end.IsEmpty())
      AddChildWithNestedValue(effectivity, domainModel ? "EndId" : "EndNumber", "IdentifierString", end);
    AddChildWithNestedValue(effectivity, domainModel ? "StartId" : "StartNumber", "IdentifierString", start);
  } else if (conditional) {
    effectivity.SetAttribute("xsi:type", "n0:ConditionalConfiguration");
    // The condition tree lives under the product concept, not inside the effectivity, which points
    // to it by uid through its Condition child.
    const QORStepXMLNode assignment = CreateElement(productConcept, "SpecificationConditionAssignment", "SCondA");
    SpecificationSet choices;
    // Fills choices while it writes the tree, so the assignments on the next line have to come
    // after it.
    const QORStepXMLNode condition = CreateCondition(assignment, element, choices);
    CreateSpecificationAssignments(productConcept, choices);
    // Added after CreateCondition so that ConditionType follows the condition among the children
    // of the assignment.
    AddClassString(CreateElement(assignment, "ConditionType"), "part usage");
    const QORUnicodeString conditionUid = condition.GetAttribute("uid");
    if (domainModel) {
      AddClassString(CreateElement(effectivity, "ConfigurationType"), "usage");
      AddChildWithAttribute(effectivity, "EffectivityContext", "uidRef", productConcept.GetAttribute("uid"));
      AddClassString(CreateElement(effectivity, "InheritanceType"), "local");
      AddChildWithAttribute(effectivity, "Condition", "uidRef", conditionUid);
    } else {
      AddChildWithAttribute(effectivity, "Condition", "uidRef", conditionUid);
      AddClassString(CreateElement(effectivity, "ConfigurationType"), "usage");
      AddClassString(CreateElement(effectivity, "InheritanceType"), "local");
    }
  }
  return effectivity;
}

// Keeps one product concept for each context name, so effectivities of the same context refer to
// one uid and collect their conditions and assignments under one element.
QORStepXMLNode QORStepXMLWriterService::ContextProductConcept(const QORUnicodeString& name) {
  if (const QORStepXMLNode* found = FindNode(QORStepXMLKey::EffectivityContext, name)) return *found;
  return RegisterNode(QORStepXMLKey::EffectivityContext, name, CreateProductConcept(name));
}

// The entry for shared effectivities: equal content returns the node made the first time. Even a
// null node from CreateEffectivity is registered, so callers must test both the pointer, which is
// null when no key could be built, and the node it points to. The node is held by the writer's
// register, not by the caller.
const QORStepXMLNode* QORStepXMLWriterService::FindOrCreateEffectivity(const QORIExchangeEffectivityElement_var& element) {
  QORUnicodeString key;
  if (BuildEffectivityKey(element, key) != S_OK) return nullptr;
  if (const QORStepXMLNode* found = FindNode(QORStepXMLKey::Effectivity, key)) return found;
  const QORStepXMLNode made = CreateEffectivity(element);
  return &RegisterNode(QORStepXMLKey::Effectivity, key, made);
}

// Links an element to an effectivity by uid alone, so one effectivity can govern many elements. A
// null governed node is ignored.
void QORStepXMLWriterService::CreateEffectivityAssignment(const QORStepXMLNode& governed,
                                                          const QORUnicodeString& effectivityUid) {
  if (governed.IsNull()) return;
  const QORStepXMLNode assignment = CreateElement(governed, "EffectivityAssignment", "EFA");
  AddChildWithAttribute(assignment, "AssignedEffectivity", "uidRef", effectivityUid);
  AddChildWithValue(assignment, "EffectivityIndication", "true");
  AddClassString(CreateElement(assignment, "Role"), "Configuration");
}

// Writes one node of the condition tree and descends through CreateConditionOperands, which calls
// back here for nested conditions. The same choices set is passed all the way down, so at the end
// it holds the variant choices named anywhere in the tree.
QORStepXMLNode QORStepXMLWriterService::CreateCondition(const QORStepXMLNode& parent,
                                                        const QORIExchangeEffectivityElement_var& element,
                                                        SpecificationSet& choices) {
  if (parent.IsNull() || !element) return {};
  const int kind = KindOf(element);
  if (!IsConditionKind(kind) && kind != kQOREffSpecification) return {};
  const ConditionType type = ConditionTypeOf(OperatorOf(element));
  // Compare is true on equal names, as in the test for "none" in the document header. The top
  // condition, directly under the assignment, is therefore an AssignedCondition, and those nested
  // in a Parameters element are Condition.
  const char* name = parent.GetName().Compare("SpecificationConditionAssignment") ? "AssignedCondition" : "Condition";
  const QORStepXMLNode condition = CreateElement(parent, name, "AC");
  condition.SetAttribute("xsi:type", type.type);
  AddClassString(CreateElement(condition, "ConditionType"), type.word);
  const QORStepXMLNode parameters = CreateElement(condition, "Parameters");
  // A condition takes its operands from its children, while a specification has none to visit and
  // is written as its own operand.
  if (IsConditionKind(kind))
    CreateConditionOperands(parameters, element, choices);
  else
    CreateSpecificationOperand(parameters, element, choices);
  return condition;
}

// Writes the children of a condition as operands in their given order: nested conditions in place,
// dated and serial effectivities as separate elements referred to by uid, specifications as
// references to variant choices.
HRESULT QORStepXMLWriterService::CreateConditionOperands(const QORStepXMLNode& parameters,
                                                         const QORIExchangeEffectivityElement_var& element,
                                                         SpecificationSet& choices) {
  if (parameters.IsNull() || !element) return E_FAIL;
  const int op = OperatorOf(element);
  QORListValQORIExchangeEffectivityElement_var children;
  element->GetChildren(children);
  for (const QORIExchangeEffectivityElement_var& child : children) {
    // Skips a null child before the single-operand test at the end of the loop, so "not" over a
    // null, A and B takes A.
    if (!child) continue;
    const int kind = KindOf(child);
    if (kind == kQOREffEvolution || kind == kQOREffVariant || kind == kQOREffCoupled) {
      CreateCondition(parameters, child, choices);
    } else if (kind == kQOREffDated || kind == kQOREffSerial) {
      // An operand of its own every time; an effectivity that gives no element is no operand.
      if (const QORStepXMLNode operand = CreateEffectivity(child); !operand.IsNull())
        AddChildWithAttribute(parameters, "Effectivity", "uidRef", operand.GetAttribute("uid"));
    } else if (kind == kQOREffSpecification && SpecificationsOn()) {
      CreateSpecificationOperand(parameters, child, choices);
    }
    // "not" and "equals" take one operand.
    if (op == kQOREffOpNone || op == kQOREffNot || op == kQOREffEquals) break;
  }
  return S_OK;
}

// Refers to one variant choice, creating its category and the choice itself when they are first
// named. The checks come before any creation, so a failing result leaves the document unchanged.
HRESULT QORStepXMLWriterService::CreateSpecificationOperand(const QORStepXMLNode& parameters,
                                                            const QORIExchangeEffectivityElement_var& element,
                                                            SpecificationSet& choices) {
  if (!SpecificationsOn()) return E_FAIL;
  if (parameters.IsNull() || !element) return E_INVALIDARG;
  Description d;
  if (element->GetSpecificationDescription(d.kind, d.variants, d.category) != S_OK) return E_FAIL;
  // One operand names exactly one variant; an empty list or several names are refused. The list
  // counts from 1, so its sole entry is at index 1.
  if (d.variants.Size() != 1) return E_INVALIDARG;
  const QORUnicodeString& variant = d.variants[1];
  QORStepXMLNode category;
  // Categories are shared by name alone, so the kind given at the first mention decides how the
  // category is written, and later mentions reuse it.
  if (const QORStepXMLNode* found = FindNode(QORStepXMLKey::SpecificationCategory, d.category))
    category = *found;
  else
    category = RegisterNode(QORStepXMLKey::SpecificationCategory, d.category, CreateSpecificationCategory(d.kind, d.category));
  // A variant is its category's: "Red" of two categories is two variant choices.
  const QORDXUnicodeString choiceKey = JoinKey({d.category, variant});
  QORStepXMLNode choice;
  if (const QORStepXMLNode* found = FindNode(QORStepXMLKey::Specification, choiceKey))
    choice = *found;
  else
    choice = RegisterNode(QORStepXMLKey::Specification, choiceKey,
                                 CreateSpecification(variant, d.kind, category));
  if (!choice.IsNull()) {
    AddChildWithAttribute(parameters, "Specification", "uidRef", choice.GetAttribute("uid"));
    // The set holds uids rather than names, because CreateSpecificationAssignments writes them
    // straight into its references.
    AddToSet(choices, category.GetAttribute("uid"), choice.GetAttribute("uid"));
  }
  return S_OK;
}

// Makes the categories and choices of a condition available on the product concept, adding just
// what it doesn't have yet. If one condition has brought in Color with Red and the next of the
// same context names Red and Blue, the second call adds an assignment for Blue alone.
HRESULT QORStepXMLWriterService::CreateSpecificationAssignments(const QORStepXMLNode& productConcept,
                                                                const SpecificationSet& choices) {
  if (productConcept.IsNull()) return E_INVALIDARG;
  const QORDXUnicodeString& conceptUid = productConcept.GetAttribute("uid");
  for (const auto& [category, members] : choices) {
    // The concept's uid is part of the key because another product concept needs its own
    // assignment of the same category. Category and choice keys can share one register, since
    // their second parts are uids of different elements.
    const QORDXUnicodeString categoryKey = JoinKey({conceptUid, category});
    if (!FindNode(QORStepXMLKey::SpecificationAssignment, categoryKey))
      RegisterNode(QORStepXMLKey::SpecificationAssignment, categoryKey,
                   CreateSpecificationCategoryAssignment(productConcept, category, true));
    for (const QORDXUnicodeString& choice : members) {
      const QORDXUnicodeString key = JoinKey({conceptUid, choice});
      if (!FindNode(QORStepXMLKey::SpecificationAssignment, key))
        RegisterNode(QORStepXMLKey::SpecificationAssignment, key, CreateSpecificationAssignment(productConcept, choice));
    }
  }
  return S_OK;
}

// Kind 1, a variant, marks the choices of the category as excluding one another; options and
// packs, kinds 2 and 3, get false.
QORStepXMLNode QORStepXMLWriterService::CreateSpecificationCategory(int kind, const QORUnicodeString& categoryName) {
  const QORStepXMLNode category = CreateElement(_DataContainer, "SpecificationCategory", "SC");
  CreateDescription(category, categoryName + " description");
  CreateIdentification(CreateElement(category, "Id"), categoryName, kIdentificationRole, ProducerOrganizationId(), false);
  AddChildWithValue(category, "ImplicitExclusiveCondition", kind == 1 ? "true" : "false");
  return category;
}

bool QORStepXMLWriterService::SpecificationsInCategories() { return DomainModelLevel(); }

// In the domain model the choice is nested in its category, and its position shows where it
// belongs. In the business object model it stands directly in the data container and needs a
// Category reference instead, written ahead of Id. Either way, Package is true just for kind 3, a
// pack.
QORStepXMLNode QORStepXMLWriterService::CreateSpecification(const QORUnicodeString& variantName, int kind,
                                                            const QORStepXMLNode& category) {
  const bool inCategory = SpecificationsInCategories();
  const QORStepXMLNode choice = CreateElement(inCategory ? category : _DataContainer, "Specification", "SP");
  if (!inCategory) AddChildWithAttribute(choice, "Category", "uidRef", category.GetAttribute("uid"));
  CreateIdentification(CreateElement(choice, "Id"), variantName, kIdentificationRole, ProducerOrganizationId(),
                       false);
  AddChildWithNestedValue(choice, "Name", "CharacterString", variantName);
  AddChildWithValue(choice, "Package", kind == 3 ? "true" : "false");
  return choice;
}

// Sits under the product concept and names the category by uid, so the category must already
// exist. CreateSpecificationAssignments passes true for mandatory.
QORStepXMLNode QORStepXMLWriterService::CreateSpecificationCategoryAssignment(const QORStepXMLNode& productConcept,
                                                                              const QORUnicodeString& categoryUid,
                                                                              bool mandatory) {
  const QORStepXMLNode assignment = CreateElement(productConcept, "SpecificationCategoryAssignment", "SCA");
  AddChildWithAttribute(assignment, "AssignedCategory", "uidRef", categoryUid);
  AddChildWithValue(assignment, "Mandatory", mandatory ? "true" : "false");
  return assignment;
}

// The counterpart for a single choice, recorded with the association type "availability": the
// choice can be had in this context, while the condition tree says when it applies.
QORStepXMLNode QORStepXMLWriterService::CreateSpecificationAssignment(const QORStepXMLNode& productConcept,
                                                                      const QORUnicodeString& choiceUid) {
  const QORStepXMLNode assignment = CreateElement(productConcept, "SpecificationAssignment", "SPA");
  AddChildWithAttribute(assignment, "AssignedSpecification", "uidRef", choiceUid);
  AddClassString(CreateElement(assignment, "AssociationType"), "availability");
  return assignment;
}
