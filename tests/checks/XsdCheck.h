#pragma once
// Validation of an AP242 XML file against the ISO XSDs the project carries, by xmllint, as the
// file's XML schema level asks (the level of the setting "xml_schema", 0 to 3):
//   3  the edition-5 domain model (DomainModel_4442_ed5.xsd);
//   1  (and any other value) the edition-2 business object model (bom_3001_ed2.xsd), its import of the edition-2
//      common schema read through the catalog of tests/checks/data/xsd, off the network;
//   0  no schema at hand: the file's edition-1 namespaces are rewritten to the edition-2 ones
//      and the copy validated as level 1, for everything the editions share;
//   2  likewise, the edition-3 domain model's namespace rewritten to the edition-5 one, and the
//      kinematic pairs' actuations (of the edition-3 form) left out.
#include <string>

namespace xmlcheck {

struct Validation {
  bool valid = false;
  std::string output;  // what xmllint printed
};

Validation ValidateAgainstSchema(const std::string& path, int level);

}  // namespace xmlcheck
