#include "QORMsgCatalog.h"

namespace {

constexpr QORMsgCatalog::Entry kEntries[] = {
    {"QORStepMsg", "QORStepMsg.Exp.WrongUnitForStpx",
     "The inch length unit is not supported in STEP AP242 XML files; the export goes on."},
    {"QORStepMsg", "QORStepMsg.Exp.InvalidPositionOfComponent",
     "Component /p1 of product /p2 has an invalid position (/p3): STEP cannot place a component with "
     "mirroring or scaling."},
    {"QORStepMsg", "QORStepMsg.Exp.UnreadablePositionOfComponent",
     "Component /p1 of product /p2 has no position that can be written (/p3): it is placed without moving."},
    {"QORStepMsg", "QORStepMsg.Exp.InvalidPositionOfComponentTess",
     "A tessellated component has an invalid position (/p1): STEP cannot place a component with mirroring or "
     "scaling."},
    {"QORStepMsg", "QORStepMsg.Exp.APWithoutMosk",
     "The application protocol cannot hold tessellated geometry: the tessellated representation is written to a "
     "separate mesh file./p1"},
    {"QORStepMsg", "QORStepMsg.Exp.TessellatedNotInProtocol",
     "The application protocol /p1 cannot hold tessellated geometry: the tessellated form of the representation is "
     "not written."},
    {"QORStepMsg", "QORStepMsg.Exp.CreationOfRep", "Creation of the representation of /p1"},
    {"QORStepMsg", "QORStepMsg.Exp.CreationOfRep.Succeeded", "Representation file /p1 written."},
    {"QORStepMsg", "QORStepMsg.Exp.CreationOfRep.Failed.None",
     "Representation file /p1 not written: there is no STEP stream to copy."},
    {"QORStepMsg", "QORStepMsg.Exp.CreationOfRep.Failed.Invalid",
     "Representation file /p1 not written: the STEP stream is invalid."},
    {"QORStepMsg", "QORStepMsg.Exp.ElementsNotWritten",
     "/p1 of the /p2 elements of representation /p3 could not be exported; the export goes on without them."},
    {"QORStepMsg", "QORStepMsg.Exp.NoIfcReferenceViewGeometry",
     "Representation /p1 has neither swept solids that the IFC reference view takes nor a tessellated form: its "
     "geometry is not exported."},
    {"QORStepMsg", "QORStepMsg.ExactExp.Failed.GeometryAsTess",
     "The exact geometry could not be exported: its tessellated form is exported instead."},
    {"QORStepMsg", "QORStepMsg.Exp.WrongWire", "Wire /p1 has no segment: it is not exported."},
    {"QORStepMsg", "QORStepMsg.Exp.WireLostSegment",
     "/p1 is not exported: /p2 of its /p3 edges give no curve, and a wire may not have a gap."},
    {"QORStepMsg", "QORStepMsg.Exp.ShellLostFaces",
     "/p1 is exported without /p2 of its /p3 faces, which could not be exported."},
    {"QORStepMsg", "QORStepMsg.Exp.ShellListedTwice",
     "/p1 lists one of its shells twice (a void that is its outer shell, or a void given twice): the shell bounds "
     "the solid once."},
    {"QORStepMsg", "QORStepMsg.Exp.ElementError",
     "The host raised an error reading /p1 (/p2): left out of the export."},
    {"QORStepMsg", "QORStepMsg.Exp.WireNotInProtocol",
     "/p1 cannot hold the curve of an edge of wire \"/p2\": that wire, and every other wire of its representation "
     "with such an edge, is not exported."},
    {"QORStepMsg", "QORStepMsg.Exp.Duplication",
     "A /p1 item (/p2) occurs twice at the same level: the second occurrence is not exported."},
    {"QORStepMsg", "QORStepMsg.Exp.TVPofPart", "Tessellated validation properties of the part:"},
    {"QORStepMsg", "QORStepMsg.Exp.Nux_EmptyView", "View /p1 holds no annotation: it is not exported."},
    {"QORStepMsg", "QORStepMsg.Exp.Nux_NoVisu", "Annotation /p1 has no visualisation: it is not exported."},
    {"QORStepMsg", "QORStepMsg.Exp.DateTime.NotISO",
     "Date and time /p1 is not in ISO 8601 form: it is not written."},
    {"QORStepMsg", "QORStepMsg.Exp.DegeneratedAlternateContextProduct",
     "An alternate product has an assembly context without component: every instance of the context product is "
     "replaced."},
    {"QORStepMsg", "QORStepMsg.Exp.FileNotWritten",
     "File /p1 could not be written: the save is given up and leaves no file of it behind. Cause: /p2."},
    {"QORStepMsg", "QORStepMsg.Exp.XMLPartSharesIdentifier",
     "Product /p1 has the part identifier and version /p2 of another product: its XML file is /p3."},
    {"QORStepMsg", "QORStepMsg.Exp.ReferencedFileMissing",
     "File /p1, which the data set refers to, does not exist: the save is given up and leaves no file of it behind."},
    {"QORStepMsg", "QORStepMsg.Exp.SemanticPMINotWritten",
     "The semantic PMI of representation /p1 could not be written: the host's semantic PMI writer (WriteStepPMI) is "
     "missing or refused it."},
    {"QORStepMsg", "QORStepMsg.Exp.SaveCancelled", "The save was cancelled: it leaves no file of it behind."},
    {"QORStepMsg", "QORStepMsg.Exp.NoFileReferences",
     "The protocol /p1 cannot refer to other files: in assembly mode /p2 the geometry goes to files of its own that "
     "/p3 does not refer to, so a reader of /p3 finds no geometry."},
    {"QORStepMsg", "QORStepMsg.Exp.KinematicJointWithoutPairKind",
     "Joint /p1 (type /p2) is of no kinematic pair kind: it is not exported."},
    {"QORStepMsg", "QORStepMsg.Exp.KinematicPathNotAssociated",
     "Path /p1 of motion /p2 is not tied to the occurrence it moves: the business object model of this XML schema "
     "level has no association of a motion path with the product structure."},
    {"QORStepMsg", "QORStepMsg.Exp.KinematicJointEndNotFound",
     "End /p2 of joint /p1 lies on no occurrence of the product structure (/p3): the joint is not exported."},
    {"QORStepMsg", "QORStepMsg.Exp.KinematicMechanismWithoutPairs",
     "Mechanism /p1 holds no kinematic pair (no instance of its product is exported, or none of its joints is): it "
     "is not exported, nor what refers to it."},
    {"QORStepMsg", "QORStepMsg.Exp.IdentifierWithoutRole",
     "/p1 identifiers from /p2 on come without role or organisation: they are not written."},
    {"QORStepMsg", "QORStepMsg.Exp.PMINotWritten", "PMI /p1 is not written: /p2. The other PMI is written."},
    {"QORStepMsg", "QORStepMsg.Exp.PMIShapeAspectCycle",
     "Shape aspect /p1 is among its own components: the component that closes the cycle is left out."},
    {"QORStepMsg", "QORStepMsg.Exp.SerialEffectivityWithoutStart",
     "A serial effectivity in /p1 has no start number: it is not written."},
    {"QORStepMsg", "QORStepMsg.Exp.ConfigurationWithoutModelVersion",
     "Configuration relationship of /p1 comes before any model version: it is not written."},
    {"QORStepMsg", "QORStepMsg.Exp.PMIUnknownUnit",
     "The unit /p1 of a PMI value names no known unit: the value is written in millimetres."},
    {"QORStepMsg", "QORStepMsg.Exp.PMICycle",
     "PMI item /p1 is reached again through /p2 while it is being converted: the cycle is broken there."},
    {"Report", "QORReport.Msg.MemoryLow", "Available memory is low: the export goes on, but may fail."},
    {"StepPDM", "StepPDM.ErrorEff", "The effectivity of occurrence /p1 could not be written."},
};

}  // namespace

std::span<const QORMsgCatalog::Entry> QORMsgCatalog::Entries() { return kEntries; }

std::string_view QORMsgCatalog::GetText(std::string_view catalog, std::string_view key) {
  for (const auto& e : kEntries)
    if (e.key == key && e.catalog == catalog) return e.text;
  return {};
}

QORUnicodeString QORMsgCatalog::Substitute(std::string_view text, std::span<const QORUnicodeString> parameters) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '/' && i + 2 < text.size() && text[i + 1] == 'p' && text[i + 2] >= '1' && text[i + 2] <= '9') {
      std::size_t j = i + 2;
      std::size_t n = 0;
      while (j < text.size() && text[j] >= '0' && text[j] <= '9') n = n * 10 + std::size_t(text[j++] - '0');
      if (n <= parameters.size()) out += parameters[n - 1].View();
      i = j;
    } else {
      out += text[i++];
    }
  }
  return out;
}

QORUnicodeString QORMsgCatalog::BuildMessage(std::string_view catalog, std::string_view key,
                                             std::span<const QORUnicodeString> parameters) {
  const std::string_view text = GetText(catalog, key);
  if (!text.empty()) return Substitute(text, parameters);
  std::string out(key);
  for (const auto& p : parameters) {
    out += ' ';
    out += p.View();
  }
  return out;
}
