#pragma once
// A stand-in for a top-level object of the save file (a crystal, a data set, a
// powder pattern or an optimizer): a refinable object that saves itself as an
// element of any name with one parameter "x" (limited to [0, 1]) and the
// option "Use Dynamical Occupancy Correction" (No / Yes). It lives in the
// registry given to its constructor, and it can be told to raise a library
// error while it writes itself.
#include "io/SaveFile.h"
#include "io/XMLCrystTag.h"
#include "io/XmlText.h"
#include "refinable/ObjRegistry.h"
#include "refinable/RefObjOpt.h"
#include "refinable/RefParType.h"
#include "refinable/RefinableObj.h"
#include "refinable/RefinablePar.h"
#include "refinable/TesseraException.h"

#include <istream>
#include <ostream>
#include <string>
#include <vector>

class TopObjectDouble : public Tessera::RefinableObj {
public:
    TopObjectDouble(Tessera::ObjRegistry<TopObjectDouble>& registry, std::string elementName,
                    const std::string& name = std::string())
        : registry_(registry), elementName_(std::move(elementName))
    {
        static const std::string optionName = "Use Dynamical Occupancy Correction";
        static const std::string choiceNames[] = {"No", "Yes"};
        SetName(name);
        AddParameter(Tessera::RefinablePar("x", &value_, 0, 1, Tessera::ParTypeRoot, 0, true, false,
                                           true, false, 1, 1));
        option_.Init(2, &optionName, choiceNames);
        AddOption(&option_);
        registry_.Add(this);
    }
    ~TopObjectDouble() override { registry_.Remove(this); }

    float& Value() { return value_; }
    Tessera::RefinablePar& X() { return GetPar(0); }
    Tessera::RefObjOpt& Option() { return option_; }
    int RefreshCount() const { return refreshCount_; }
    void RaiseOnWrite(bool raise) { raiseOnWrite_ = raise; }

    void WriteXML(std::ostream& os, int indent) const override
    {
        if (raiseOnWrite_) throw Tessera::TesseraException("cannot write " + GetName());
        Tessera::XMLCrystTag tag(elementName_);
        tag.AppendAttribute("Name", GetName());
        Tessera::WriteIndent(os, indent);
        os << tag << '\n';
        GetPar(0).WriteXML(os, indent + 1);
        os << '\n';
        option_.WriteXML(os, indent + 1);
        os << '\n';
        tag.SetEndTag(true);
        Tessera::WriteIndent(os, indent);
        os << tag << '\n';
    }

    void ReadXML(std::istream& is, const Tessera::XMLCrystTag& startTag) override
    {
        SetName(Tessera::AttributeValue(startTag, "Name"));
        Tessera::ForEachChildTag(is, startTag, [&](const Tessera::XMLCrystTag& tag) {
            if (tag.IsEndTag()) return;
            const std::string name = Tessera::AttributeValue(tag, "Name");
            if (tag.GetName() == "Par" && name == "x") GetPar(0).ReadXML(is, tag);
            if (tag.GetName() == "Option" && name == option_.GetName()) option_.ReadXML(is, tag);
        });
    }

    void RefreshDisplay() override
    {
        ++refreshCount_;
        RefinableObj::RefreshDisplay();
    }

private:
    Tessera::ObjRegistry<TopObjectDouble>& registry_;
    std::string elementName_;
    float value_ = 0.25f;
    Tessera::RefObjOpt option_;
    int refreshCount_ = 0;
    bool raiseOnWrite_ = false;
};

// The four top-level registries of a save file, filled with doubles, with the
// save's registry list and the loader's table over them. Deletes every double
// left when it goes.
struct TopObjectDoubles {
    Tessera::ObjRegistry<TopObjectDouble> crystals{"crystals"};
    Tessera::ObjRegistry<TopObjectDouble> singleCrystalData{"single-crystal data"};
    Tessera::ObjRegistry<TopObjectDouble> powderPatterns{"powder patterns"};
    Tessera::ObjRegistry<TopObjectDouble> optimizers{"optimizers"};

    TopObjectDoubles() = default;
    TopObjectDoubles(const TopObjectDoubles&) = delete;
    TopObjectDoubles& operator=(const TopObjectDoubles&) = delete;
    ~TopObjectDoubles()
    {
        for (auto* registry : {&crystals, &singleCrystalData, &powderPatterns, &optimizers}) {
            registry->DeleteAll();
        }
    }

    std::vector<Tessera::SavedRegistry> Saved()
    {
        return {Tessera::SavedRegistryOf(crystals, "Crystal"),
                Tessera::SavedRegistryOf(singleCrystalData, "DiffractionDataSingleCrystal"),
                Tessera::SavedRegistryOf(powderPatterns, "PowderPattern"),
                Tessera::SavedRegistryOf(optimizers, "GlobalOptimObj")};
    }

    std::vector<Tessera::ElementLoader> Loaders()
    {
        return {Loader(crystals, "Crystal"),
                Loader(singleCrystalData, "DiffractionDataSingleCrystal"),
                Loader(powderPatterns, "PowderPattern"), Loader(optimizers, "GlobalOptimObj")};
    }

    long Count() const
    {
        return crystals.GetCount() + singleCrystalData.GetCount() + powderPatterns.GetCount() +
               optimizers.GetCount();
    }

private:
    static Tessera::ElementLoader Loader(Tessera::ObjRegistry<TopObjectDouble>& registry,
                                         const std::string& elementName)
    {
        return Tessera::LoaderOf<TopObjectDouble>(
            elementName, [&registry, elementName] { return new TopObjectDouble(registry, elementName); });
    }
};
