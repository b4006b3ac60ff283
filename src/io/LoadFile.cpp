#include "io/SaveFile.h"

#include "diffraction/DiffractionDataSingleCrystal.h"
#include "diffraction/PowderPattern.h"
#include "io/ErrorText.h"
#include "io/XmlText.h"
#include "model/Crystal.h"
#include "optim/MonteCarloObj.h"

#include <fstream>
#include <locale>

namespace Tessera {

const std::vector<ElementLoader>& DefaultElementLoaders()
{
    // One line per top-level class.
    static const std::vector<ElementLoader> loaders = {
        LoaderOf<Crystal>("Crystal", [] { return new Crystal; }),
        LoaderOf<DiffractionDataSingleCrystal>("DiffractionDataSingleCrystal",
                                               [] { return new DiffractionDataSingleCrystal; }),
        LoaderOf<PowderPattern>("PowderPattern", [] { return new PowderPattern; }),
        LoaderOf<MonteCarloObj>("GlobalOptimObj", [] { return new MonteCarloObj(std::string()); }),
    };
    return loaders;
}

namespace {

const std::string RootName = "Tessera";

LoadResult Failure(long created, const std::string& message)
{
    return LoadResult{false, created, message, {}};
}

std::string ElementText(const XMLCrystTag& tag)
{
    return "element " + tag.GetName() + " \"" + AttributeValue(tag, "Name") + "\"";
}

// Why a reader that returned left the stream failed.
std::string StreamFailureText(const std::istream& is)
{
    return is.eof() ? "the input ends before its end tag" : "it holds text that cannot be read";
}

// Skips an XML declaration or processing instructions (<?xml version="1.0"?>)
// in front of the root: the tag syntax would take their "?>" for the start of
// an attribute and swallow the root tag with it.
void SkipDeclarations(std::istream& is)
{
    std::streambuf* buffer = is.rdbuf();
    for (;;) {
        int c = buffer->sgetc();
        while (c == ' ' || c == '\t' || c == '\n' || c == '\r') c = buffer->snextc();
        if (c != '<' || buffer->snextc() != '?') {
            if (c == '<') buffer->sungetc();
            return;
        }
        int previous = 0;
        for (c = buffer->snextc(); c != std::char_traits<char>::eof(); c = buffer->snextc()) {
            if (previous == '?' && c == '>') break;
            previous = c;
        }
        if (c == std::char_traits<char>::eof()) return;  // the root search then fails
        buffer->sbumpc();
    }
}

const ElementLoader* FindLoader(const std::vector<ElementLoader>& loaders, const std::string& name)
{
    for (const ElementLoader& loader : loaders) {
        if (loader.elementName == name) return &loader;
    }
    return nullptr;
}

LoadResult LoadObjects(std::istream& is, const std::vector<ElementLoader>& loaders)
{
    // Everything before the root tag is skipped.
    if (is.good()) SkipDeclarations(is);
    bool rootClosed = false;
    for (;;) {
        const XMLCrystTag tag(is);
        if (!is) return Failure(0, "no <Tessera> root element");
        if (tag.GetName() == RootName) {
            rootClosed = tag.IsEndTag() || tag.IsEmptyTag();
            break;
        }
    }

    long created = 0;
    for (;;) {
        const XMLCrystTag tag(is);
        if (!is) {
            if (tag.GetReadResult() == TagReadResult::Incomplete) {
                return Failure(created, "the input ends inside a tag");
            }
            break;
        }
        if (tag.GetName() == RootName) {
            rootClosed = rootClosed || tag.IsEndTag();
            continue;
        }
        // The name alone decides; a stray end tag creates nothing.
        const ElementLoader* loader = tag.IsEndTag() ? nullptr : FindLoader(loaders, tag.GetName());
        if (loader == nullptr) continue;

        LoadedObject object;
        std::string reason;
        try {
            object = loader->create();
            ++created;
            object.readXML(is, tag);
            if (!is) reason = StreamFailureText(is);
        } catch (const std::exception&) {  // TesseraException among them
            reason = CurrentErrorText();
        } catch (int) {  // the plain integer error of internal checks
            reason = CurrentErrorText();
        }
        if (!reason.empty()) {
            // Show what the partly read object holds; it stays registered.
            if (object.refreshDisplay) object.refreshDisplay();
            return Failure(created, ElementText(tag) + ": " + reason);
        }
    }
    if (!rootClosed) return Failure(created, "the input ends before </Tessera>");
    return LoadResult{true, created, std::string(), {}};
}

} // namespace

LoadResult LoadObjectsFromStream(std::istream& is, const std::vector<ElementLoader>& loaders)
{
    XmlWarningCollector warnings;
    LoadResult result = LoadObjects(is, loaders);
    result.warnings = warnings.Take();
    return result;
}

LoadResult LoadAllObjectsFromXML(const std::string& fileName, const std::vector<ElementLoader>& loaders)
{
    std::ifstream in(fileName);
    if (!in) return Failure(0, "cannot load " + fileName + ": cannot open the file");
    in.imbue(std::locale::classic());
    LoadResult result = LoadObjectsFromStream(in, loaders);
    if (!result.ok) result.message = "cannot load " + fileName + ": " + result.message;
    return result;
}

} // namespace Tessera
