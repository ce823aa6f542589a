// Build-time helper: writes the template of a new trading system (the text the workbench uses) to
// the file named by its argument, so the installed default scripts carry the same text.
#include "core/script/TemplateScript.h"

#include <fstream>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: WriteTemplateScript OUT.pas\n";
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << kestrelon::core::templateScriptText();
    out.close();
    if (!out) {
        std::cerr << "cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
