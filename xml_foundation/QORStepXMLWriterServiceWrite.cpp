// Writing a finished tree through the platform's XML writer: without recursion, the children of
// the elements and types of the child-order tables in the schema's order.
#include <algorithm>
#include <cstdio>
#include <future>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "QORDXEnvironmentVariable.h"
#include "QORDXFileSystem.h"
#include "QORDXThreadPool.h"
#include "QORStepXMLWriterService.h"

namespace {

using Names = std::span<const std::string_view>;

// The children the schema's sequences allow under these tags, in its order.
constexpr std::string_view kPartVersion[] = {
    "ClassifiedAs", "Description", "Id", "SameAs", "Views", "ActivityAssignment", "ActivityMethodAssignment",
    "ApprovalAssignment", "CertificationAssignment", "ContractAssignment", "DateAndPersonAssignment",
    "DateTimeAssignment", "DocumentAssignment", "EffectivityAssignment", "EventAssignment", "FrozenAssignment",
    "InformationUsageRightAssignment", "ModelPropertyAssignment", "OrganizationOrPersonInOrganizationAssignment",
    "PartVersionRelationship", "ProjectAssignment", "PropertyDefinitionAssignment", "PropertyValueAssignment",
    "RequirementAssignment", "SecurityClassificationAssignment", "SuppliedObjectRelationship",
    "TimeIntervalAssignment", "WorkRequestAssignment"};
// The tables also filter: WriteNode leaves out a child whose tag is not listed for its parent. A
// new kind of child under PartView therefore needs an entry here too, at its place in the
// sequence.
constexpr std::string_view kPartView[] = {
    "AdditionalContexts", "ClassifiedAs", "DefiningGeometry", "Description", "Id", "InitialContext", "InZone",
    "MaterialIdentification", "Occurrence", "SameAs", "ShapeDependentProperty", "ShapeElement", "SurfaceCondition",
    "ActivityAssignment", "ActivityMethodAssignment", "ApprovalAssignment", "BreakdownVersionAssignment",
    "DateAndPersonAssignment", "DateTimeAssignment", "DocumentAssignment", "EffectivityAssignment",
    "FrozenAssignment", "InformationUsageRightAssignment", "ModelPropertyAssignment",
    "OrganizationOrPersonInOrganizationAssignment", "PartViewRelationship", "PropertyDefinitionAssignment",
    "PropertyValueAssignment", "RequirementAssignment", "SecurityClassificationAssignment",
    "SuppliedObjectRelationship", "TimeIntervalAssignment", "ViewOccurrenceRelationship", "WorkRequestAssignment",
    "AssemblyType", "KinematicMechanismAssociation", "MotionModelAssociation"};
// The order is not alphabetical throughout: Placement comes before
// AssemblyOccurrenceRelationshipSubstitution, and RequirementAssignment after the kinematic
// members. Sorting the list would change the files.
constexpr std::string_view kViewOccurrenceRelationship[] = {
    "ClassifiedAs", "Description", "Id", "MaterialIdentification", "Related", "RelationType", "SurfaceCondition",
    "ActivityAssignment", "ApprovalAssignment", "DateAndPersonAssignment", "DateTimeAssignment",
    "DocumentAssignment", "EffectivityAssignment", "EventAssignment", "FrozenAssignment",
    "InformationUsageRightAssignment", "ModelPropertyAssignment", "OrganizationOrPersonInOrganizationAssignment",
    "PropertyDefinitionAssignment", "PropertyValueAssignment", "RetentionPeriod", "TimeIntervalAssignment",
    "Placement", "AssemblyOccurrenceRelationshipSubstitution", "ProductStructureKinematicPathAssociation",
    "ProductStructureLinkMotionAssociation", "RequirementAssignment", "SecurityClassificationAssignment"};
// ActivityAssignment and ApprovalAssignment come after LevelType and VersionId here, unlike in the
// version and view tables, so runs of names cannot be copied from one table to another.
constexpr std::string_view kProductConcept[] = {
    "ClassifiedAs", "Description", "Id", "Name", "ProductConfiguration", "RetentionPeriod", "SameAs",
    "TargetMarket", "AnalysisAssignment", "DateAndPersonAssignment", "DateTimeAssignment", "DocumentAssignment",
    "ModelPropertyAssignment", "OrganizationOrPersonInOrganizationAssignment", "ProjectAssignment",
    "PropertyDefinitionAssignment", "PropertyValueAssignment", "StateAssignment", "StateDefinitionAssignment",
    "TimeIntervalAssignment", "LevelType", "VersionId", "ActivityAssignment", "ActivityMethodAssignment",
    "ApprovalAssignment", "BreakdownVersionAssignment", "EffectivityAssignment", "FrozenAssignment",
    "InformationUsageRightAssignment", "ProductClassRelationship", "SecurityClassificationAssignment",
    "SpecificationAssignment", "SpecificationCategoryAssignment", "SpecificationConditionAssignment",
    "SuppliedObjectRelationship"};
constexpr std::string_view kDocumentVersion[] = {
    "ClassifiedAs", "Description", "Id", "SameAs", "Views", "ActivityAssignment", "ActivityMethodAssignment",
    "ApprovalAssignment", "CertificationAssignment", "ContractAssignment", "DateAndPersonAssignment",
    "DateTimeAssignment", "DocumentAssignment", "DocumentVersionRelationship", "EffectivityAssignment",
    "EventAssignment", "FrozenAssignment", "InformationUsageRightAssignment",
    "OrganizationOrPersonInOrganizationAssignment", "ProjectAssignment", "RequirementAssignment",
    "SecurityClassificationAssignment", "SuppliedObjectRelationship", "TimeIntervalAssignment",
    "WorkRequestAssignment"};
// Files closes the list, after the assignments, although the other members of the definition
// itself stand before them.
constexpr std::string_view kDocumentDefinition[] = {
    "ClassifiedAs", "Description", "DocumentContent", "DocumentCreation", "DocumentFormat", "DocumentSize", "Id",
    "InZone", "Name", "SameAs", "ActivityAssignment", "ActivityMethodAssignment", "ApprovalAssignment",
    "BreakdownVersionAssignment", "DateAndPersonAssignment", "DateTimeAssignment", "DocumentAssignment",
    "DocumentDefinitionRelationship", "EffectivityAssignment", "EventAssignment", "FrozenAssignment",
    "InformationUsageRightAssignment", "ModelPropertyAssignment", "OrganizationOrPersonInOrganizationAssignment",
    "PropertyDefinitionAssignment", "PropertyValueAssignment", "RequirementAssignment",
    "SecurityClassificationAssignment", "SuppliedObjectRelationship", "TimeIntervalAssignment",
    "WorkRequestAssignment", "Files"};
constexpr std::string_view kFile[] = {
    "ClassifiedAs", "Description", "FileContent", "FileCreation", "FileFormat", "FileSize", "FileType", "Id",
    "Locations", "VersionId", "ActivityAssignment", "ActivityMethodAssignment", "ApprovalAssignment",
    "DateAndPersonAssignment", "DateTimeAssignment", "EffectivityAssignment", "EventAssignment", "FileRelationship",
    "FrozenAssignment", "InformationUsageRightAssignment", "ModelPropertyAssignment",
    "OrganizationOrPersonInOrganizationAssignment", "PropertyDefinitionAssignment", "PropertyValueAssignment",
    "SecurityClassificationAssignment", "SuppliedObjectRelationship", "TimeIntervalAssignment",
    "WorkRequestAssignment"};
// The tag may occur within itself. The nested element is ordered by this table again when its own
// turn comes on the stack.
constexpr std::string_view kPropertyValueAssignment[] = {
    "AssignedPropertyValues", "ClassifiedAs", "Description", "Id", "RetentionPeriod", "Role",
    "ValueAssignmentContext", "ActivityAssignment", "ActivityMethodAssignment", "AnalysisAssignment",
    "ApprovalAssignment", "AssignmentObjectRelationship", "ConditionAssignment", "DateAndPersonAssignment",
    "DateTimeAssignment", "DocumentAssignment", "EffectivityAssignment", "EventAssignment", "FrozenAssignment",
    "InformationUsageRightAssignment", "ModelPropertyAssignment", "OrganizationOrPersonInOrganizationAssignment",
    "PropertyDefinitionAssignment", "PropertyValueAssignment", "PropertyValueAssignmentRelationship",
    "SecurityClassificationAssignment", "TimeIntervalAssignment"};
// Covers geometric coordinate spaces written under this tag. Their builder adds DimensionCount
// first, and position 5 here moves it behind Id (1), Units (2) and Items (4).
constexpr std::string_view kRepresentationContext[] = {"Accuracies", "Id",    "Units",
                                                       "Representations", "Items", "DimensionCount"};
constexpr std::string_view kRepresentationRelationship[] = {
    "ClassifiedAs", "Definitional", "Description", "Id", "IdentificationContext", "Related", "RelationType"};
// A macro, because one constexpr array cannot be spliced into the initializer of another. Both
// tables below start with the same text and so cannot drift apart.
#define QOR_XML_REPRESENTATION_MEMBERS                                                                          \
  "ClassifiedAs", "Description", "Id", "Items", "Name", "RepresentationTypes", "RetentionPeriod", "VersionId",    \
      "RepresentationRelationship", "ActivityAssignment", "ApprovalAssignment", "DateAndPersonAssignment",       \
      "DateTimeAssignment", "EffectivityAssignment", "EventAssignment", "InformationUsageRightAssignment",       \
      "ModelPropertyAssignment", "OrganizationOrPersonInOrganizationAssignment", "PropertyDefinitionAssignment", \
      "PropertyValueAssignment", "SecurityClassificationAssignment", "SuppliedObjectRelationship",              \
      "TimeIntervalAssignment"
constexpr std::string_view kRepresentation[] = {QOR_XML_REPRESENTATION_MEMBERS};
// A motion's own members come after those of every representation.
constexpr std::string_view kLinkMotionAlongPath[] = {QOR_XML_REPRESENTATION_MEMBERS, "TimeUnit",
                                                     "LinkMotionDecompositionRelationship", "LinkMotionRelationship"};
#undef QOR_XML_REPRESENTATION_MEMBERS

// The members of every dimension, then those of the concrete types (each type's own ones keep
// their order in this list).
constexpr std::string_view kGeometricDimension[] = {
    "Auxiliary", "ClassifiedAs", "DimensionValue", "GeometricDimensionContext", "Id", "Modifiers", "Notes",
    "TheoreticalExact", "TolerancePrinciple", "UnitLength", "ApprovalAssignment", "DateAndPersonAssignment",
    "ModelPropertyAssignment", "OrganizationOrPersonInOrganizationAssignment", "PropertyDefinitionAssignment",
    "PropertyValueAssignment", "RequirementAssignment", "Description", "Directed", "Origin", "Target",
    "IsAppliedTo", "AngleSelection", "Full", "GeometryType", "RadiusType", "DiameterQualifier", "Orientation",
    "UsedPath"};
// Angle and DatumSystem stand outside the alphabetical run and must stay at the end, after the
// assignments.
constexpr std::string_view kGeometricTolerance[] = {
    "AppliedTo", "AreaUnitType", "AuxiliaryClassification", "ClassifiedAs", "FiltrationSpecification",
    "FirstUnitSize", "GeometricToleranceContext", "Id", "Modifiers", "Name", "QualifyingNote", "SecondUnitSize",
    "ToleranceValue", "UnequallyDisposedToleranceZoneDisplacement", "ApprovalAssignment", "DateAndPersonAssignment",
    "EffectivityAssignment", "GeometricToleranceRelationship", "ModelPropertyAssignment",
    "OrganizationOrPersonInOrganizationAssignment", "PropertyDefinitionAssignment", "PropertyValueAssignment",
    "RequirementAssignment", "Angle", "DatumSystem"};

// A tolerance zone: the members of every shape element, then its own.
constexpr std::string_view kToleranceZone[] = {
    "ClassifiedAs", "Description", "Id", "MaterialIdentification", "Name", "ProductDefinitional",
    "RepresentedGeometry", "ShapeDependentProperty", "ShapeElement", "SurfaceCondition", "ThicknessSizeDimension",
    "DocumentAssignment", "InformationUsageRightAssignment", "ModelPropertyAssignment",
    "PropertyDefinitionAssignment", "PropertyValueAssignment", "RequirementAssignment", "ShapeElementRelationship",
    "FormType", "ToleranceZoneDefinition", "ZoneFor"};

// The common members of the property values (their qualifiers are "Qualifications" in the
// business object model, "Qualifiers" in the domain model), and the members of the kinematic
// pairs.
#define QOR_XML_VALUE_MEMBERS                                                                                    \
  "ClassifiedAs", "Definition", "DeterminationMethod", "Name", "Qualifications", "Qualifiers",                 \
      "ActivityAssignment", "ApprovalAssignment", "DateAndPersonAssignment", "DateTimeAssignment", "DocumentAssignment",              \
      "EffectivityAssignment", "EventAssignment", "FrozenAssignment", "InformationUsageRightAssignment",        \
      "OrganizationOrPersonInOrganizationAssignment", "ProjectAssignment", "PropertyValueRelationship",         \
      "TimeIntervalAssignment"
// Serves the string, boolean, integer and real values alike. Members with a unit or significant
// digits need one of the tables below, or they would be dropped.
constexpr std::string_view kValue[] = {QOR_XML_VALUE_MEMBERS, "ValueComponent"};
constexpr std::string_view kNumericalValue[] = {QOR_XML_VALUE_MEMBERS, "SignificantDigits", "Unit", "ValueComponent",
                                                "ValueContext"};
constexpr std::string_view kValueList[] = {QOR_XML_VALUE_MEMBERS, "Values"};
// The limits stand on either side of the toleranced value: LowerLimit, TolerancedValue,
// UpperLimit.
constexpr std::string_view kValueWithTolerances[] = {QOR_XML_VALUE_MEMBERS, "SignificantDigits", "Unit",
                                                     "LowerLimit", "TolerancedValue", "UpperLimit"};
constexpr std::string_view kLimitsAndFits[] = {QOR_XML_VALUE_MEMBERS, "SignificantDigits", "Unit", "Deviation",
                                               "FittingType", "Grade", "LimitedValue"};
#undef QOR_XML_VALUE_MEMBERS
// One list for the three pair types registered in TypeOrders. It orders members but does not check
// them: a Pitch under a pair type that has none would still be written.
constexpr std::string_view kKinematicPair[] = {
    "ExternalItem", "Name", "Actuation", "Link1", "Link2", "PairFrame1", "PairFrame2", "Bevel", "GearRatio",
    "HelicalAngle", "CurveOrSurface1", "CurveOrSurface2", "Kind", "LowerLimitActualRotationX",
    "LowerLimitActualRotationY", "LowerLimitActualRotationZ", "LowerLimitActualTranslationX",
    "LowerLimitActualTranslationY", "LowerLimitActualTranslationZ", "UpperLimitActualRotationX",
    "UpperLimitActualRotationY", "UpperLimitActualRotationZ", "UpperLimitActualTranslationX",
    "UpperLimitActualTranslationY", "UpperLimitActualTranslationZ", "LowerLimitActualRotation",
    "LowerLimitRackDisplacement", "Pitch", "Radius1", "Radius2", "UpperLimitActualRotation",
    "UpperLimitRackDisplacement", "LowerLimitPitch", "LowerLimitRoll", "LowerLimitYaw", "Model1", "Model2",
    "Orientation", "Range1", "Range2", "UpperLimitPitch", "UpperLimitRoll", "UpperLimitYaw"};

// The members of occurrences in both editions' order (the business object model nests
// "SpecifiedOccurrence", the domain model "Occurrence"), then a specified occurrence's upper usage.
constexpr std::string_view kOccurrence[] = {
    "AuxiliaryGeometry", "ClassifiedAs", "DefiningGeometry", "Description", "Id",
    "KinematicLinkToOccurrenceAssociation", "MaterialIdentification", "Occurrence", "RetentionPeriod", "SameAs",
    "ShapeDependentProperty", "ShapeElement", "SpecifiedOccurrence", "SurfaceCondition", "ActivityAssignment",
    "ApprovalAssignment", "BreakdownVersionAssignment", "CertificationAssignment", "DateAndPersonAssignment",
    "DateTimeAssignment", "DocumentAssignment", "EffectivityAssignment", "EventAssignment", "FrozenAssignment",
    "InformationUsageRightAssignment", "ModelPropertyAssignment", "OccurrenceRelationship",
    "OrganizationOrPersonInOrganizationAssignment", "ProjectAssignment", "PropertyDefinitionAssignment",
    "PropertyValueAssignment", "SuppliedObjectRelationship", "TimeIntervalAssignment", "UpperUsage"};

using OrderTable = std::unordered_map<std::string_view, Names>;

// By tag.
const OrderTable& TagOrders() {
  // Built on the first call. The language guarantees that concurrent first calls from the slice
  // workers build it once, and afterwards it is only read. The spans refer to the constexpr arrays
  // above, which have static storage.
  static const OrderTable table = {
      {"PartVersion", kPartVersion},
      {"PartView", kPartView},
      {"ViewOccurrenceRelationship", kViewOccurrenceRelationship},
      {"ProductConcept", kProductConcept},
      {"DocumentVersion", kDocumentVersion},
      {"DocumentDefinition", kDocumentDefinition},
      {"File", kFile},
      {"PropertyValueAssignment", kPropertyValueAssignment},
      {"RepresentationContext", kRepresentationContext},
      {"RepresentationRelationship", kRepresentationRelationship},
      {"Representation", kRepresentation},
      {"GeometricDimension", kGeometricDimension},
      {"GeometricTolerance", kGeometricTolerance},
  };
  return table;
}

// By "xsi:type".
const OrderTable& TypeOrders() {
  // Reached only for elements whose tag has no entry in TagOrders. The keys include the "n0:"
  // prefix and are compared as plain text, so they must match the attribute exactly as the
  // builders set it.
  static const OrderTable table = {
      {"n0:StringValue", kValue},
      {"n0:BooleanValue", kValue},
      {"n0:IntegerValue", kValue},
      {"n0:RealValue", kValue},
      {"n0:NumericalValue", kNumericalValue},
      {"n0:ValueList", kValueList},
      {"n0:LowOrderKinematicPair", kKinematicPair},
      {"n0:LowOrderKinematicPairWithMotionCoupling", kKinematicPair},
      {"n0:HighOrderKinematicPair", kKinematicPair},
      {"n0:SingleOccurrence", kOccurrence},
      {"n0:SpecifiedOccurrence", kOccurrence},
      {"n0:ValueWithTolerances", kValueWithTolerances},
      {"n0:LimitsAndFits", kLimitsAndFits},
      {"n0:ToleranceZone", kToleranceZone},
  };
  return table;
}

// Types whose members their tag's order would leave out: ordered by their type first.
const OrderTable& OwnTypeOrders() {
  // Ordered by its tag, a Representation of this type would lose TimeUnit and the two link motion
  // relationships, which kRepresentation does not list.
  static const OrderTable table = {{"n0:LinkMotionAlongPath", kLinkMotionAlongPath}};
  return table;
}

// The child order of an element: by its tag, else by its type; null for neither.
const Names* OrderOf(const QORStepXMLNode& element) {
  const QORDXUnicodeString& type = element.GetAttribute("xsi:type");
  if (!type.IsEmpty())
    if (const auto it = OwnTypeOrders().find(type.View()); it != OwnTypeOrders().end()) return &it->second;
  // The tag wins over the general type table. A RepresentationContext of type
  // "n0:GeometricCoordinateSpace" is ordered by its tag, while an element with an unlisted tag and
  // the type "n0:ToleranceZone" falls through to its type.
  const OrderTable& tags = TagOrders();
  if (const auto it = tags.find(element.GetName().View()); it != tags.end()) return &it->second;
  if (type.IsEmpty()) return nullptr;
  const OrderTable& types = TypeOrders();
  const auto it = types.find(type.View());
  // Null tells WriteNode to write all the children in the order they were added.
  return it == types.end() ? nullptr : &it->second;
}

// Gives the size of the table for a name it does not hold, which callers must test for. In
// kRepresentationContext "Id" gives 1, "DimensionCount" 5 and an unknown tag 6. The first match
// counts, so a tag listed twice would sort by its earlier place.
std::size_t PositionIn(const Names& order, std::string_view name) {
  return static_cast<std::size_t>(std::find(order.begin(), order.end(), name) - order.begin());
}

const QORUnicodeString kNone;

}  // namespace

HRESULT QORStepXMLWriterService::WriteAttributes(const QORIXMLPPWriter_var& writer, const QORStepXMLNode& element) {
  if (!writer) return E_INVALIDARG;
  // S_FALSE is a success code, so callers that test with FAILED or SUCCEEDED carry on when an
  // element has no attributes.
  if (!element.HasAttributes()) return S_FALSE;
  // Stops at the first error, with the attributes before it already handed to the writer. The
  // caller has to abandon the output.
  for (const QORStepXMLNode::Attribute& a : element.Attributes())
    if (const HRESULT hr = writer->WriteAttribute(a.first, a.second, kNone, kNone); FAILED(hr)) return hr;
  return S_OK;
}

// Walks the trees depth first with an explicit stack, so deep nesting cannot exhaust the call
// stack. An element with children stays on the stack beneath them and is met a second time when
// they are done, which is when its end tag is written. For A with children B and C the calls are
// start A, start B, end B, start C, end C, end A.
HRESULT QORStepXMLWriterService::WriteNode(const QORIXMLPPWriter_var& writer, const QORListValQORStepXMLNode& elements) {
  if (!writer || elements.IsEmpty()) return E_INVALIDARG;
  // An entry with visited set has had its start tag, attributes and text written and waits only
  // for its end tag.
  struct Entry {
    const QORStepXMLNode* element;
    bool visited;
  };
  // The elements and their children live in the tree (or the list) while it is written, which
  // nothing changes meanwhile: the stack holds addresses.
  std::vector<Entry> stack;
  // The list counts from 1 and the last entry pushed is handled first. Three elements go in as 3,
  // 2, 1 and come out as 1, 2, 3.
  for (int i = elements.Size(); i >= 1; --i) stack.push_back({&elements[i], false});
  // Scratch space kept across elements to save allocations. Its content is copied to the stack
  // before the next element is looked at.
  std::vector<std::pair<std::size_t, const QORStepXMLNode*>> ordered;
  while (!stack.empty()) {
    Entry& top = stack.back();
    if (top.visited) {
      stack.pop_back();
      // By now everything pushed above this entry has been popped, so the end tag closes the right
      // element.
      if (const HRESULT hr = writer->EndElement(); FAILED(hr)) return hr;
      continue;
    }
    // Refers to the node in the tree, not to the stack entry, and so stays valid when the pushes
    // below make the stack reallocate.
    const QORStepXMLNode& x = *top.element;
    // A null element is passed over before any start tag is written, so it must not produce an end
    // tag either.
    if (x.IsNull()) {
      stack.pop_back();
      continue;
    }
    if (const HRESULT hr = writer->StartElement(kNone, kNone, x.GetName()); FAILED(hr)) return hr;
    if (const HRESULT hr = WriteAttributes(writer, x); FAILED(hr)) return hr;
    // Text goes out ahead of the children. In an element that has both, its position among them is
    // not kept.
    if (x.HasText())
      if (const HRESULT hr = writer->WriteText(x.GetText()); FAILED(hr)) return hr;
    const std::vector<QORStepXMLNode>& children = x.Children();
    // A leaf is closed at once and never comes back as a visited entry.
    if (children.empty()) {
      stack.pop_back();
      if (const HRESULT hr = writer->EndElement(); FAILED(hr)) return hr;
      continue;
    }
    top.visited = true;  // `top` is not used past this point: the pushes below may move it
    if (const Names* order = OrderOf(x)) {
      ordered.clear();
      // Pairs each listed child with its place in the table. An unlisted child is left out with
      // everything below it. If none remains, nothing is pushed, and the next round finds this
      // element visited and closes it.
      for (const QORStepXMLNode& c : children)
        if (const std::size_t at = PositionIn(*order, c.GetName().View()); at < order->size()) ordered.emplace_back(at, &c);
      // Stable, so that children with the same tag keep the order they were added in.
      // DimensionCount (5), Id (1) and Units (2) become Id, Units, DimensionCount.
      std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      // Pushed from last to first, so that the first child in the order ends on top of the stack.
      for (auto it = ordered.rbegin(); it != ordered.rend(); ++it) stack.push_back({it->second, false});
    } else {
      for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({&*it, false});
    }
  }
  return S_OK;
}

// Refuses a null element, which WriteNode on its own would pass over and report as success.
HRESULT QORStepXMLWriterService::WriteSubtree(const QORIXMLPPWriter_var& writer, const QORStepXMLNode& element) {
  if (!writer || element.IsNull()) return E_INVALIDARG;
  QORListValQORStepXMLNode one;
  one.Append(element);
  return WriteNode(writer, one);
}

// Writes the container either in one pass or as slices rendered by a thread pool. Both ways must
// give the same text, so a change in how the container itself is written has to be made in both.
HRESULT QORStepXMLWriterService::WriteDataContainer(const QORIXMLPPWriter_var& writer, const QORStepXMLNode& element) {
  if (!writer || !element.HasName("DataContainer")) return E_INVALIDARG;
  const std::vector<QORStepXMLNode>& children = element.Children();
  const std::size_t n = children.size();
  if (QORDXEnvironmentVariable::HasBeenSet("QORDXTHREADPOOL_DEBUG"))
    std::fprintf(stderr, "\n\n<DataContainer> is composed of %zu sub-nodes.\n", n);
  // Half the suggested threads, and only where each gets at least as many children as there are
  // threads: below that the pool costs more than it saves.
  const std::size_t threads = (QORDXThreadPool::DetermineThreadCount(0) + 1) / 2;
  // With 8 suggested threads the count is (8 + 1) / 2 = 4, and the pool is used from 16 children
  // on, since 16 / 4 = 4 but 15 / 4 = 3. One or two suggested threads give 1 and the sequential
  // write. Testing for fewer than 2 first also keeps a zero out of the division.
  if (threads < 2 || n / threads < threads) return WriteSubtree(writer, element);

  // Contiguous slices written to text by the workers; the calling thread puts the texts in
  // order, so the file is the one the sequential write gives. The tree is only read meanwhile.
  std::vector<std::future<std::optional<QORDXUnicodeString>>> slices;
  slices.reserve(threads);
  HRESULT hr = S_OK;
  {
    QORDXThreadPool pool(threads);
    // Adding 1 makes size times threads exceed n, so there are never more slices than threads.
    // With 18 children and 4 threads the size is 5 and the slices hold 5, 5, 5 and 3.
    const std::size_t size = n / threads + 1;
    // The children are cut up as they stand, without a look at the order tables. If DataContainer
    // were given an entry there, the sequential path would sort them and this one would not.
    for (std::size_t first = 0; first < n; first += size) {
      QORListValQORStepXMLNode slice;
      for (std::size_t i = first; i < std::min(n, first + size); ++i) slice.Append(children[i]);
      // The slice moves into the task, which then owns its list and does not depend on the loop
      // variable.
      slices.push_back(pool.SubmitTask([slice = std::move(slice)] { return WriteSliceTask(slice); }));
    }
    // The start tag is written while the workers are still running. They never touch this writer,
    // since each task renders into a buffer of its own.
    hr = writer->StartElement(kNone, kNone, element.GetName());
    if (SUCCEEDED(hr)) hr = WriteAttributes(writer, element);
    // Every text is collected, so that a task's error reaches the caller and no task outlives
    // the tree it reads.
    for (auto& slice : slices) {
      // Waits for the task. The futures are in the order of the slices, so a later slice that
      // finishes early is held back until its turn.
      const std::optional<QORDXUnicodeString> text = slice.get();
      // After a failure the loop goes on collecting but writes no more, as the next line tests hr.
      if (!text) hr = E_FAIL;
      // Written raw because the text is already finished markup; escaping it again would turn its
      // tags into character data.
      if (SUCCEEDED(hr)) hr = writer->WriteRawText(*text);
    }
  }
  if (SUCCEEDED(hr)) hr = writer->EndElement();
  return FAILED(hr) ? hr : S_OK;
}

// Runs on a pool thread or directly for WriteNodesToText. The buffer and writer are local to the
// call, so tasks share no output state. An empty optional means failure and is distinct from an
// empty text.
std::optional<QORDXUnicodeString> QORStepXMLWriterService::WriteSliceTask(const QORListValQORStepXMLNode& elements) {
  QORXMLPPMemoryBuffer buffer(1024);
  // Declared after the buffer and therefore destroyed before it, as the writer's output goes
  // there.
  const QORIXMLPPWriter_var writer = CreateMemoryWriter(buffer);
  // The flush has to come before the buffer is read, or output still held by the writer could be
  // missing from the text.
  if (!writer || FAILED(WriteNode(writer, elements)) || FAILED(writer->Flush())) return std::nullopt;
  return QORDXUnicodeString(buffer.Bytes());
}

// Gives a null writer when the factory or the output source cannot be had, so callers test the
// result before using it.
QORIXMLPPWriter_var QORStepXMLWriterService::CreateFileWriter(const QORDXUnicodeString& path) {
  QORIXMLPPFactory_var factory;
  QORIXMLPPOutputSource_var source;
  QORIXMLPPWriter_var writer;
  if (FAILED(CreateQORIXMLPPFactory(CLSID_XML4C5_PP, factory)) || !factory ||
      FAILED(factory->CreateFileOutputSource(path, source)) || !source)
    return {};
  factory->CreateWriter(source, {"QOREncoding"}, {"UTF-8"}, writer);
  return writer;
}

// The buffer stays the caller's and must outlive the returned writer.
QORIXMLPPWriter_var QORStepXMLWriterService::CreateMemoryWriter(QORXMLPPMemoryBuffer& buffer) {
  QORIXMLPPFactory_var factory;
  QORIXMLPPOutputSource_var source;
  QORIXMLPPWriter_var writer;
  if (FAILED(CreateQORIXMLPPFactory(CLSID_XML4C5_PP, factory)) || !factory ||
      FAILED(factory->CreateMemoryOutputSource(buffer, source)) || !source)
    return {};
  // The same encoding as in CreateFileWriter, so that slices rendered in memory can be put into
  // the file unchanged.
  factory->CreateWriter(source, {"QOREncoding"}, {"UTF-8"}, writer);
  return writer;
}

// An empty list and a failed write both give an empty text, so the caller cannot tell them apart.
// No document start is issued: the result is a fragment, not a complete document.
QORDXUnicodeString QORStepXMLWriterService::WriteNodesToText(const QORListValQORStepXMLNode& elements) {
  if (elements.IsEmpty()) return {};
  return WriteSliceTask(elements).value_or(QORDXUnicodeString());
}

// The root must have exactly two children: the first may be any non-null element, the second must
// be the DataContainer. The root's own tag and attributes are written here rather than by
// WriteNode, so that its second child can take the pooled path.
HRESULT QORStepXMLWriterService::WriteFile(const QORStepXMLNode& root, const QORDXUnicodeString& path) {
  // Empty for a path without a directory part, in which case the check that the folder exists is
  // skipped.
  const QORUnicodeString folder = QORDXFileSystem::GetDirectory(path);
  if (root.GetNbChildren() != 2 || path.IsEmpty() || (!folder.IsEmpty() && !QORDXFileSystem::IsDirectory(folder)))
    return E_INVALIDARG;
  const QORIXMLPPWriter_var writer = CreateFileWriter(path);
  if (!writer) return E_UNEXPECTED;
  // Each step must succeed: the file is put in place only at a successful end of document, so
  // a write that fails on the way leaves none.
  HRESULT hr = writer->StartDocument(kNone, kNone);
  if (SUCCEEDED(hr)) hr = writer->StartElement(kNone, kNone, root.GetName());
  if (SUCCEEDED(hr)) hr = WriteAttributes(writer, root);
  if (SUCCEEDED(hr)) hr = WriteSubtree(writer, root.Children()[0]);
  if (SUCCEEDED(hr)) hr = WriteDataContainer(writer, root.Children()[1]);
  if (SUCCEEDED(hr)) hr = writer->EndDocument();
  // Errors of the individual steps are merged into E_FAIL. A second child with the wrong tag is
  // reported this way too, although WriteDataContainer itself returns E_INVALIDARG for it.
  return FAILED(hr) ? E_FAIL : S_OK;
}
