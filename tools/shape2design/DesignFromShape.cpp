/*
 * Walks the label tree of an XCAF document from its free shapes, turns labels into products and
 * component references into placed instances, and hands the geometry each product holds to a part
 * converter. Products are made on first sight and looked up by label afterwards, so a part used in
 * many places is converted once. Labels that are no product of the source dissolve into the
 * product above them, their placements multiplied on the way down. The builder, the key set and
 * the summary counts are shared by the whole walk. Saving is a separate step that puts a file at
 * its path after it has been read back.
 */
#include "DesignFromShape.h"

#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include <BRep_Builder.hxx>
#include <NCollection_DataMap.hxx>
#include <Quantity_ColorRGBA.hxx>
#include <Standard_ErrorHandler.hxx>
#include <Standard_Failure.hxx>
#include <TCollection_AsciiString.hxx>
#include <TDF_Label.hxx>
#include <TDF_LabelMapHasher.hxx>
#include <TDF_LabelSequence.hxx>
#include <TDataStd_Name.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS_Compound.hxx>
#include <XCAFDoc_ColorTool.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>

#include "PartConverter.h"
#include "QORExchangeDesignFile.h"

namespace {

// Gives an empty string when the label has no name; ProductOf and AddComponents test for that and
// make up a name or identifier instead.
std::string LabelName(const TDF_Label& label) {
  Handle(TDataStd_Name) name;
  if (!label.FindAttribute(TDataStd_Name::GetID(), name)) return {};
  return TCollection_AsciiString(name->Get()).ToCString();  // UTF-8
}

// gp_Trsf counts rows and columns from 1, and the matrix is filled row by row from 0: row 2,
// column 3 lands in rows[5]. Column 4 holds the translation.
QORMathTransformation Placement(const TopLoc_Location& location) {
  const gp_Trsf t = location.Transformation();
  double rows[9];
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 3; ++c) rows[3 * (r - 1) + (c - 1)] = t.Value(r, c);
  return QORMathTransformation(QORMath3x3Matrix(rows), QORMathVector(t.Value(1, 4), t.Value(2, 4), t.Value(3, 4)));
}

// The whole model.
class Converter {
 public:
  // Source, options and summary are kept by reference, so they must outlive the converter;
  // BuildDesign uses it as a temporary within one statement.
  Converter(const ShapeSource& source, const DesignOptions& options, DesignSummary& summary)
      : _Source(source),
        _Options(options),
        _Summary(summary),
        _Design(QORUnicodeString(source.name)),
        _Shapes(XCAFDoc_DocumentTool::ShapeTool(source.document->Main())),
        _Colours(XCAFDoc_DocumentTool::ColorTool(source.document->Main())) {}

  // Converting the roots converts everything they reach, since ProductOf descends by itself.
  // Whether there is any geometry can be told only afterwards, from the counts in the summary.
  QORDXDesign Run(std::string& error) {
    TDF_LabelSequence roots;
    _Shapes->GetFreeShapes(roots);
    for (const TDF_Label& root : roots) _Design.AddRoot(ProductOf(root));
    if (_Summary.faces + _Summary.edges + _Summary.vertices == 0) {
      error = "the model holds no geometry";
      return nullptr;
    }
    return _Design.Build();
  }

 private:
  // A surface or curve colour of its own wins over the label's general colour: a label with just a
  // general colour gets it for both, and one with neither leaves both fields as Look sets them up.
  Look LookOf(const TDF_Label& label) const {
    Look look;
    Quantity_ColorRGBA colour;
    if (_Colours->GetColor(label, XCAFDoc_ColorSurf, colour) || _Colours->GetColor(label, XCAFDoc_ColorGen, colour))
      look.surface = colour;
    if (_Colours->GetColor(label, XCAFDoc_ColorCurv, colour) || _Colours->GetColor(label, XCAFDoc_ColorGen, colour))
      look.curve = colour;
    look.name = LabelName(label);
    look.hidden = !_Colours->IsVisible(label);
    return look;
  }

  // Whether a label stands for a product of the source: the others (shapes a part is made of)
  // belong to the product that holds them.
  bool IsProduct(const TDF_Label& label) const { return !_Source.products || _Source.products->Contains(label); }

  // A shape of no product of its own, where the product holding it places it.
  struct Held {
    TDF_Label label;
    TopLoc_Location location;
  };

  // Returns the product of a label, making it, its children and its geometry on the first call.
  // The recursion runs ProductOf, AddComponents, ProductOf down the assembly, so a child is
  // complete before its parent gets the instance of it.
  QORExchangeMemProduct& ProductOf(const TDF_Label& label) {
    if (QORExchangeMemProduct** known = _Products.ChangeSeek(label)) return **known;
    const bool assembly = XCAFDoc_ShapeTool::IsAssembly(label);
    // The first product takes the source's name when it has none; later ones are numbered by their
    // place in the walk. An unnamed assembly met when two products exist becomes "assembly 3".
    std::string name = LabelName(label);
    if (name.empty())
      name = _Summary.products == 0 ? _Source.name
                                    : std::string(assembly ? "assembly " : "part ") + std::to_string(_Summary.products + 1);
    QORExchangeMemProduct& product = _Design.AddProduct(QORUnicodeString(name), {}, QORUnicodeString(name));
    // Keys name products in the design file: they must differ even where names do not.
    std::string key = name;
    // Counts up until the key is new: three products named "bolt" get the keys "bolt", "bolt #2"
    // and "bolt #3". The displayed name stays "bolt" for each.
    for (int n = 2; !_Keys.insert(key).second; ++n) key = name + " #" + std::to_string(n);
    if (key != name) product.SetKey(QORUnicodeString(key));
    // Bound and counted before the descent, so that children get later numbers than their parent.
    // The map keeps the address, which therefore has to stay valid while further products are
    // added to the builder.
    _Products.Bind(label, &product);
    ++_Summary.products;

    std::vector<Held> held;
    if (assembly) {
      // Numbers the unnamed instances of each child within this one product. The same map goes
      // down through dissolved assemblies, so identifiers stay distinct across those levels.
      std::map<const QORExchangeMemProduct*, int> uses;
      AddComponents(product, label, TopLoc_Location(), uses, held);
    } else {
      // A plain part holds itself, unmoved. ConvertPart recognises this single entry by its label
      // and takes the shape directly.
      held.push_back({label, TopLoc_Location()});
    }
    // An assembly made up of product instances alone has nothing held and gets no geometry of its
    // own.
    if (!held.empty()) ConvertPart(product, label, held);
    return product;
  }

  // The components of `assembly`, placed by `placement` in `product`: instances of products,
  // and the shapes of the others, through as many levels as they nest.
  void AddComponents(QORExchangeMemProduct& product, const TDF_Label& assembly, const TopLoc_Location& placement,
                     std::map<const QORExchangeMemProduct*, int>& uses, std::vector<Held>& held) {
    TDF_LabelSequence components;
    // The last argument asks for direct components only; deeper levels are reached by the
    // recursion below, which has to multiply the placements itself.
    XCAFDoc_ShapeTool::GetComponents(assembly, components, false);
    for (const TDF_Label& component : components) {
      TDF_Label referred;
      if (!XCAFDoc_ShapeTool::GetReferredShape(component, referred)) continue;
      // The component's own location is applied first and the one collected from above second;
      // swapping the factors would misplace shapes nested under a rotated assembly.
      const TopLoc_Location location = placement * XCAFDoc_ShapeTool::GetLocation(component);
      if (!IsProduct(referred)) {
        // An assembly that is no product vanishes as a level: its components go to the same
        // `product`, with the location gathered so far.
        if (XCAFDoc_ShapeTool::IsAssembly(referred))
          AddComponents(product, referred, location, uses, held);
        else
          held.push_back({referred, location});
        continue;
      }
      QORExchangeMemProduct& child = ProductOf(referred);
      const std::string instanceName = LabelName(component);
      // Unnamed uses of a child with the key "bolt" become "bolt.1", "bolt.2" and so on. Named
      // instances do not use up a number.
      const std::string identifier = instanceName.empty()
                                         ? std::string(child.Key().ConvertToChar()) + "." + std::to_string(++uses[&child])
                                         : instanceName;
      if (product.AddInstance(child, QORUnicodeString(identifier), QORUnicodeString(instanceName), Placement(location)))
        ++_Summary.instances;
    }
  }

  // The geometry of `product` (the product of `label`): the shapes it holds, each where it is held.
  void ConvertPart(QORExchangeMemProduct& product, const TDF_Label& label, const std::vector<Held>& held) {
    TopoDS_Shape shape;
    // A part that holds just itself keeps its shape as it is; otherwise the held shapes are moved
    // into place and gathered in one compound, leaving out null ones.
    if (held.size() == 1 && held[0].label == label) {
      shape = XCAFDoc_ShapeTool::GetShape(label);
    } else {
      TopoDS_Compound compound;
      BRep_Builder builder;
      builder.MakeCompound(compound);
      for (const Held& h : held)
        if (const TopoDS_Shape s = XCAFDoc_ShapeTool::GetShape(h.label); !s.IsNull()) builder.Add(compound, s.Moved(h.location));
      shape = compound;
    }
    // A part without any geometry has no representation.
    if (shape.IsNull() || !TopExp_Explorer(shape, TopAbs_VERTEX).More()) return;
    // The elements have to exist before looks can be put on them, so Convert comes first and the
    // Apply calls last.
    PartConverter part(product, shape, _Summary);
    part.Convert();
    // The same counter goes to every part that is tessellated, so numbering belongs to the whole
    // design and not to a single product.
    if (_Options.tessellate) part.Tessellate(_Identifiers);
    // Looks are applied from the whole to the detail: first the product's label to everything,
    // then each held shape, then the labelled sub-shapes of each.
    Look look = LookOf(label);
    look.name.clear();  // the product's own name
    part.ApplyToAll(look);
    for (const Held& h : held) {
      // The product's own label was dealt with by ApplyToAll. Other shapes are moved by the same
      // location as in the compound, so that they match the sub-shapes that were converted from
      // it.
      if (h.label != label) part.Apply(XCAFDoc_ShapeTool::GetShape(h.label).Moved(h.location), LookOf(h.label));
      TDF_LabelSequence subShapes;
      XCAFDoc_ShapeTool::GetSubShapes(h.label, subShapes);
      for (const TDF_Label& sub : subShapes) part.Apply(XCAFDoc_ShapeTool::GetShape(sub).Moved(h.location), LookOf(sub));
    }
  }

  const ShapeSource& _Source;
  const DesignOptions& _Options;
  int _Identifiers = 0;  // the last modeller identifier given
  DesignSummary& _Summary;
  QORExchangeDesignBuilder _Design;
  Handle(XCAFDoc_ShapeTool) _Shapes;
  Handle(XCAFDoc_ColorTool) _Colours;
  // A lookup only: the products belong to _Design, and the pointers are good for as long as it
  // lives.
  NCollection_DataMap<TDF_Label, QORExchangeMemProduct*, TDF_LabelMapHasher> _Products;
  std::unordered_set<std::string> _Keys;
};

}  // namespace

QORDXDesign BuildDesign(const ShapeSource& source, const DesignOptions& options, DesignSummary& summary,
                        std::string& error) {
  // Copied before the conversion starts, which keeps the reader's warnings ahead of the
  // converter's even when the conversion fails.
  summary.warnings.insert(summary.warnings.end(), source.warnings.begin(), source.warnings.end());
  try {
    // Within this try block, signals that OpenCASCADE is set up to handle arrive as
    // Standard_Failure and end in the catch below.
    OCC_CATCH_SIGNALS
    return Converter(source, options, summary).Run(error);
  } catch (const Standard_Failure& failure) {
    error = std::string("OpenCASCADE failed: ") + FailureText(failure);
  } catch (const std::exception& failure) {
    error = failure.what();
  }
  return nullptr;
}

// Writes, reads back and renames, in that order; each failure removes the staged file and leaves
// `path` untouched. The process id in the staged name keeps two processes saving to the same path
// from sharing a file.
bool SaveLoadableDesign(const QORDXDesign& design, const std::string& path, std::string& error) {
  // Beside the target, so that the rename stays on one file system.
  const std::string staged = path + ".part-" + std::to_string(getpid());
  // Errors of the clean-up go here and are dropped, so that they do not hide the reason the save
  // failed.
  std::error_code ignored;
  if (!SaveDesignFile(design, staged, error)) {
    std::filesystem::remove(staged, ignored);
    error = "design '" + path + "': cannot be written";
    return false;
  }
  std::string refusal;
  // The loaded design is discarded; what counts is whether the loader gives one back.
  if (!LoadDesignFile(staged, refusal)) {
    std::filesystem::remove(staged, ignored);
    // The loader names the staged file: name the design instead.
    const std::string prefix = "design '" + staged + "': ";
    // Cut only where it opens the message: "design 'a.part-7': bad unit" becomes "bad unit", and
    // any other text is passed on whole.
    if (refusal.rfind(prefix, 0) == 0) refusal.erase(0, prefix.size());
    error = "design '" + path + "': the platform's loader refuses it: " + refusal;
    return false;
  }
  std::error_code ec;
  std::filesystem::rename(staged, path, ec);
  if (ec) {
    std::filesystem::remove(staged, ignored);
    error = "design '" + path + "': cannot be written (" + ec.message() + ")";
    return false;
  }
  return true;
}
