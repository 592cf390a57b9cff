/*
 * Loads a model file into an XCAF document, choosing the reader by the file's extension. A STEP
 * file is parsed, its entities are checked, and only then is it transferred into shapes; a BRep
 * file is read as one shape and added as a single part. ReadShapeSource is the way in: it sets the
 * source's name, which the BRep path needs for its part, silences the messenger and turns signal
 * handling on before a reader runs. A refusal returns false with the reason in `error`, while
 * something merely left out goes to `source.warnings`. The document is created after the checks or
 * the read have succeeded, and ShapeSource's destructor closes it.
 */
#include "ShapeSource.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string_view>

#include <BRepTools.hxx>
#include <BinTools.hxx>
#include <BRep_Builder.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <Interface_Check.hxx>
#include <Interface_CheckIterator.hxx>
#include <Interface_Static.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <OSD.hxx>
#include <STEPCAFControl_Reader.hxx>
#include <STEPCAFControl_Controller.hxx>
#include <Standard_ErrorHandler.hxx>
#include <Standard_Failure.hxx>
#include <StepData_StepModel.hxx>
#include <TDF_Label.hxx>
#include <TDF_LabelSequence.hxx>
#include <TDataStd_Name.hxx>
#include <TopoDS_Shape.hxx>
#include <Transfer_TransientProcess.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <XSControl_TransferReader.hxx>
#include <XSControl_WorkSession.hxx>

#include "StepModelChecks.h"

namespace {

// OpenCASCADE reports its reading steps on standard output: the tool's output is its own.
void SilenceOpenCascade() {
  const Handle(Message_Messenger)& messenger = Message::DefaultMessenger();
  // A copy of the list, because RemovePrinter changes the messenger's own list while the loop
  // runs.
  Message_SequenceOfPrinters printers = messenger->Printers();
  for (Message_SequenceOfPrinters::Iterator it(printers); it.More(); it.Next()) messenger->RemovePrinter(it.Value());
}

Handle(TDocStd_Document) NewDocument() {
  Handle(TDocStd_Document) document;
  XCAFApp_Application::GetApplication()->NewDocument("MDTV-XCAF", document);
  return document;
}

// A signal in OpenCASCADE's code (a null handle dereferenced) becomes a Standard_Failure here.
template <class Call>
bool Guarded(Call&& call, std::string& failure) {
  try {
    // Has to stand inside the try block and before the call; it works together with the
    // OSD::SetSignal call in ReadShapeSource.
    OCC_CATCH_SIGNALS
    call();
    return true;
  } catch (const Standard_Failure& caught) {
    // Written only when something was thrown, so an empty `failure` tells a caller that the call
    // itself returned.
    failure = std::string(caught.DynamicType()->Name()) + ": " + caught.GetMessageString();
  }
  return false;
}

// The first fails of a check list, "#15 MANIFOLD_SOLID_BREP: Exception is raised ..."; `model`
// numbers the entities of a list that holds them by rank.
std::string FirstFails(const Interface_CheckIterator& list, const Handle(StepData_StepModel)& model, bool byRank) {
  constexpr int kShown = 3;
  std::string text;
  int count = 0;
  for (list.Start(); list.More(); list.Next()) {
    const Handle(Interface_Check)& check = list.Value();
    Handle(Standard_Transient) entity = check->Entity();
    // A check may carry no entity of its own; then the list's number is taken as the entity's
    // rank, within 1 to NbEntities so that Value gets a valid index.
    if (entity.IsNull() && byRank && list.Number() > 0 && list.Number() <= model->NbEntities())
      entity = model->Value(list.Number());
    for (int i = 1; i <= check->NbFails(); ++i, ++count) {
      // Goes on counting past the third fail: with five fails, three are written out and the text
      // ends with "(and 2 more)".
      if (count >= kShown) continue;
      if (!text.empty()) text += "; ";
      if (!entity.IsNull()) text += EntityLabel(model, entity) + ": ";
      std::string_view message = check->CFail(i);
      while (!message.empty() && message.front() == ' ') message.remove_prefix(1);
      text += message;
    }
  }
  if (count > kShown) text += " (and " + std::to_string(count - kShown) + " more)";
  return text;
}

// The labels the reader named: those of products. Its own names for the other labels ("SOLID",
// "COMPOUND") are turned off while it transfers.
TDF_LabelMap NamedShapes(const Handle(XCAFDoc_ShapeTool)& shapes) {
  TDF_LabelMap named;
  TDF_LabelSequence labels;
  shapes->GetShapes(labels);
  for (const TDF_Label& label : labels)
    if (label.IsAttribute(TDataStd_Name::GetID())) named.Add(label);
  return named;
}

bool ReadStep(const std::string& path, ShapeSource& source, std::string& error) {
  // Registers the STEP controller with its static parameters, to which the sub-shape name setting
  // further down belongs.
  STEPCAFControl_Controller::Init();
  STEPCAFControl_Reader reader;
  reader.SetColorMode(true);
  reader.SetNameMode(true);
  reader.SetLayerMode(true);
  IFSelect_ReturnStatus status = IFSelect_RetFail;
  std::string failure;
  // Two ways to fail: an exception, which fills `failure`, or a status other than done, which
  // leaves it empty and the message without brackets.
  if (!Guarded([&] { status = reader.ReadFile(path.c_str()); }, failure) || status != IFSelect_RetDone) {
    error = "not a readable STEP file" + (failure.empty() ? std::string() : " (" + failure + ")");
    return false;
  }
  const Handle(StepData_StepModel) model = reader.ChangeReader().StepModel();
  if (std::string reason = BrokenReferences(model); !reason.empty()) {
    error = "broken references: " + reason;
    return false;
  }
  if (std::string reason = RepresentationCycle(model, reader.ChangeReader().WS()->Graph()); !reason.empty()) {
    error = "a representation holds itself: " + reason;
    return false;
  }
  if (std::string reason = BeyondSizeBox(model); !reason.empty()) {
    error = reason;
    return false;
  }
  // Names of solids and faces, not only of products, where OpenCASCADE can take them.
  const std::string unreadable = UnreadableItem(model);
  if (!unreadable.empty()) source.warnings.push_back("names of solids, faces and edges left out: " + unreadable);
  // A process-wide setting, so it is written both ways: a 0 left by one model would otherwise hold
  // for the next.
  Interface_Static::SetIVal("read.stepcaf.subshapes.name", unreadable.empty() ? 1 : 0);

  source.document = NewDocument();
  // Automatic naming is a static flag. It is put back after the transfer even when that throws,
  // since Guarded swallows the Standard_Failure.
  const bool autoNaming = XCAFDoc_ShapeTool::AutoNaming();
  XCAFDoc_ShapeTool::SetAutoNaming(false);
  bool transferred = false;
  const bool survived = Guarded([&] { transferred = reader.Transfer(source.document); }, failure);
  XCAFDoc_ShapeTool::SetAutoNaming(autoNaming);
  if (!survived) {
    error = "OpenCASCADE broke off the transfer (" + failure + ")";
    // The model's own check list numbers entities by rank, hence `true`; the transfer's list below
    // is read without that lookup.
    if (std::string faults = FirstFails(reader.ChangeReader().WS()->ModelCheckList(true), model, true); !faults.empty())
      error += "; the file's faults: " + faults;
    return false;
  }
  const Handle(Transfer_TransientProcess) process = reader.ChangeReader().WS()->TransferReader()->TransientProcess();
  // Looked at before `transferred`, so that the message can name the entity, and so that a
  // transfer that reports success with a failed entity is refused too.
  if (!process.IsNull())
    if (std::string fails = FirstFails(process->CheckList(false), model, false); !fails.empty()) {
      error = "OpenCASCADE could not transfer " + fails;
      return false;
    }
  if (!transferred) {
    error = "OpenCASCADE could not transfer the STEP file into shapes";
    return false;
  }
  // The XCAF reader reports success even when nothing was transferred.
  const Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(source.document->Main());
  TDF_LabelSequence roots;
  shapes->GetFreeShapes(roots);
  if (roots.IsEmpty()) {
    error = "the STEP file holds no shape";
    return false;
  }
  source.products = NamedShapes(shapes);
  return true;
}

// OpenCASCADE writes BRep files as text or in binary; each begins with its own banner.
enum class BrepKind { None, Text, Binary };

// Looks for the banner in the first 512 bytes. A shorter file is cut to what was read, and a file
// that cannot be opened gives None.
BrepKind BrepKindOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string head(512, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(in.gcount()));
  const std::size_t banner = head.find("CASCADE Topology V");
  if (banner == std::string::npos) return BrepKind::None;
  // The binary banner has "Open " right before "CASCADE Topology V". The test for position 5 or
  // more keeps `banner - 5` from wrapping round.
  return banner >= 5 && head.compare(banner - 5, 5, "Open ") == 0 ? BrepKind::Binary : BrepKind::Text;
}

bool ReadBrep(const std::string& path, ShapeSource& source, std::string& error) {
  TopoDS_Shape shape;
  const BrepKind kind = BrepKindOf(path);
  bool read = false;
  if (kind == BrepKind::Text) {
    BRep_Builder builder;
    read = BRepTools::Read(shape, path.c_str(), builder);
  } else if (kind == BrepKind::Binary) {
    read = BinTools::Read(shape, path.c_str());
  }
  if (!read) {
    error = "not a readable OpenCASCADE BRep file";
    return false;
  }
  if (shape.IsNull()) {
    error = "the BRep file holds no shape";
    return false;
  }
  source.document = NewDocument();
  // One part: a compound stays one shape rather than becoming an assembly.
  const TDF_Label part = XCAFDoc_DocumentTool::ShapeTool(source.document->Main())->AddShape(shape, false);
  // `true` makes the string decode the name as UTF-8 rather than byte by byte.
  TDataStd_Name::Set(part, TCollection_ExtendedString(source.name.c_str(), true));
  return true;
}

}  // namespace

ShapeSource::~ShapeSource() {
  if (!document.IsNull() && document->IsOpened()) XCAFApp_Application::GetApplication()->Close(document);
}

bool ReadShapeSource(const std::string& path, ShapeSource& source, std::string& error) {
  const std::filesystem::path file(path);
  std::string extension = file.extension().string();
  // Makes ".STP" match ".stp"; the unsigned char parameter keeps tolower from getting a negative
  // value.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const bool step = extension == ".stp" || extension == ".step";
  if (!step && extension != ".brep") {
    error = "unknown model type '" + extension + "' (expected .stp, .step or .brep)";
    return false;
  }
  std::error_code ec;
  // The error code overload does not throw, and a folder named "x.step" is turned down here as
  // well.
  if (!std::filesystem::is_regular_file(file, ec) || !std::ifstream(path, std::ios::binary)) {
    error = "cannot open the file";
    return false;
  }
  source.name = file.stem().string();
  SilenceOpenCascade();
  // A signal raised in OpenCASCADE's code, here or when the model is converted, becomes an
  // exception where OCC_CATCH_SIGNALS stands.
  OSD::SetSignal(false);
  // Catches what Guarded does not wrap: the model checks, the making of the document and the whole
  // BRep path.
  try {
    return step ? ReadStep(path, source, error) : ReadBrep(path, source, error);
  } catch (const Standard_Failure& failure) {
    error = std::string("OpenCASCADE failed to read the file: ") + failure.GetMessageString();
  }
  return false;
}
