// mkrav: writes a model file (.rav) from its text source.
//
//   mkrav SOURCE.txt OUT.rav
#include "tools/common/ravsrc.h"
#include "tools/common/toolfile.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Turns a text model source into a binary model image and, on success, prints a one-line count of
// what went into it. main hands TOOL_sourceToFile three pieces: the usage printer, a build step
// and a report step. The build step parses the text, lays out the whole image in memory and runs
// RLIB_checkmodelfile over it, so an image that fails the check counts as a failed build. Build
// and report share one parsed source, so the report's counts mean something only once a build has
// run.
void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: mkrav SOURCE.txt OUT.rav\n"
                 "\n"
                 "Writes the model file of a model source: its texture names, material records,\n"
                 "model objects (node trees) and part meshes, with the fix-up list of every offset.\n"
                 "The written image is checked as the scene library checks it before it is kept.\n"
                 "\n"
                 "Source lines ('#' starts a comment):\n"
                 "  texture NAME                      texture name 0, 1, ... in order\n"
                 "  material RF GF BF RADD GADD BADD ALPHA   material record 0, 1, ... in order\n"
                 "  object NAME                       a model object, then its lines:\n"
                 "    node PARENT [offset X Y Z] [default X Y Z [A1 A2 A3]]\n"
                 "                                    PARENT 'slot N' or -K (K nodes back)\n"
                 "    box X0 Y0 Z0 X1 Y1 Z1           (default: the union of the parts' boxes)\n"
                 "    attrib drv|lib N VALUE          (a float when VALUE has a '.')\n"
                 "  part NAME                         a part mesh, then its lines:\n"
                 "    mesh box SX SY SZ | sphere R SEGMENTS RINGS | grid SX SZ NX NZ |\n"
                 "         cylinder R H SEGMENTS | list\n"
                 "    vertex X Y Z U V [NX NY NZ]     a list mesh's vertex (in order; normal default up)\n"
                 "    triangle A B C                  a list mesh's triangle\n"
                 "    at X Y Z                        moves the mesh\n"
                 "    skin N NODE... [weights W...]   skin command N (1..4 nodes), N - 1 weights\n"
                 "    nodes N...                      node list (default: the skin's nodes)\n"
                 "    colour none | one AARRGGBB | gradient AARRGGBB AARRGGBB\n"
                 "    materials M...                  material bands from bottom to top\n"
                 "    frames K wave|scale A           K key frames after the work frame\n"
                 "    anim FIRST...                   first frame of each animation\n"
                 "    group TEXTURE|- [drv N V]... [lib N V]...   a triangle group\n"
                 "    attrib drv|lib N VALUE          the part's attribute list\n"
                 "    nouv | nonormals\n");
}

} // namespace

int main(int argc, char **argv)
{
    // Lives outside the build step because the closing report reads its object, part, texture and
    // material counts. Both lambdas hold it by reference, so it must outlast the TOOL_sourceToFile
    // call.
    ravsrc::Source src;
    auto build = [&](const std::string &source, const std::string &, std::vector<uint8_t> &image, std::string &error) {
        if (!ravsrc::parse(source, src, error))
            return false;
        // The image is filled before it is checked, so after a false return it can still hold the
        // rejected bytes. The return value, not the image, tells whether the build worked.
        image = ravsrc::write(src);
        char why[96];
        // The reason in why is read only on this failing path, where it becomes the tail of the
        // error text.
        if (!RLIB_checkmodelfile(image.data(), image.size(), why, sizeof why)) {
            error = std::string("the image fails its check: ") + why;
            return false;
        }
        return true;
    };
    return TOOL_sourceToFile(argc, argv, "mkrav", usage, build, [&](const char *out, size_t bytes) {
        std::printf("%s: %zu objects, %zu parts, %zu textures, %zu materials, %zu bytes\n", out, src.objects.size(),
                    src.parts.size(), src.textures.size(), src.materials.size(), bytes);
    });
}
