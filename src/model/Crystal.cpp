/*
 * Builds and takes down a crystal, joins the components of its scatterers into one cached list,
 * and draws the cell. An added object is linked in three places: the owning registry, its own
 * client list and the crystal's sub-objects; removal undoes all three before the delete. Reading
 * the joined list drives the rest: when a clock shows it stale, GetComponentList refills it and
 * then has the distance code write an occupancy correction into the same entries. Adding or
 * removing a scatterer therefore only ticks a clock, and the work waits for the next reader.
 */
#include "model/Crystal.h"

#include "diffraction/ScatteringData.h"
#include "model/DrawPlacement.h"
#include "model/Scatterer.h"
#include "model/ScatteringPower.h"
#include "model/StructureWindows.h"
#include "refinable/RefinableObjRegistries.h"
#include "refinable/TesseraException.h"

#include <iostream>

namespace Tessera {

ObjRegistry<Crystal>& CrystalRegistry()
{
    static ObjRegistry<Crystal> registry("List of all Crystals");
    return registry;
}

Crystal::Crystal() : Crystal(10, 11, 12, 1.6707963f, 1.7707963f, 1.8707963f, "P1", "") {}

Crystal::Crystal(float a, float b, float c, float alpha, float beta, float gamma, const std::string& symbol,
                 const std::string& name)
    : cellParameters(6),
      scattererRegistry("List of Crystal Scatterers"),
      reciprocalBasisMatrix(3, 3),
      reciprocalBasisInverse(3, 3),
      orthonormalisationMatrix(3, 3),
      fractionalisationMatrix(3, 3),
      scatteringPowerRegistry("List of Crystal ScatteringPowers")
{
    // Init comes before registration, so a window created by the registry finds the cell, options
    // and matrices already set. When the angles describe no cell, Init raises and the crystal is
    // never registered.
    Init(a, b, c, alpha, beta, gamma, symbol, name);
    // Last: a registry with a window creates the crystal's window here.
    CrystalRegistry().Add(this);
    TopRefinableObjRegistry.Add(this);
}

Crystal::~Crystal()
{
    // A data set or phase may outlive its crystal: it forgets it here, so its
    // own destructor touches no freed crystal.
    for (RefinableObj* client : GetClients().Snapshot()) {
        // Clients of other kinds fail the cast and are passed over. The loop walks a snapshot, so
        // it stays valid even if a detaching client leaves the list.
        if (auto* data = dynamic_cast<ScatteringData*>(client)) data->DetachCrystal();
    }
    DeleteScatterersAndPowers();
    CrystalRegistry().Remove(this);
    TopRefinableObjRegistry.Remove(this);
    // Last: the registries' windows above remove their members' windows, and
    // the window shows options that die with this part of the object.
    WXDeletePeer();
}

void Crystal::DeleteScatterersAndPowers()
{
    // The loop only cuts the links; the objects die together in DeleteAll, so the registry indices
    // do not shift while it runs.
    for (long i = 0; i < scattererRegistry.GetCount(); ++i) {
        Scatterer& scatterer = *scattererRegistry.Get(i);
        RemoveSubObject(scatterer);
        scatterer.RemoveClient(*this);
    }
    scattererRegistry.DeleteAll();
    for (long i = 0; i < scatteringPowerRegistry.GetCount(); ++i) {
        ScatteringPower& power = *scatteringPowerRegistry.Get(i);
        RemoveSubObject(power);
        power.RemoveClient(*this);
    }
    scatteringPowerRegistry.DeleteAll();
}

const std::string& Crystal::GetObjectType() const
{
    static const std::string type = "Crystal";
    return type;
}

WindowPeer* Crystal::WXCreate(wxWindow* parent)
{
    if (StructureWindowHook == nullptr) return nullptr;
    peerWindow_ = StructureWindowHook->CreateWXCrystal(parent, this);
    return peerWindow_;
}

const ScatteringComponentList& Crystal::GetComponentList() const
{
    // The caller gets a reference to the cached list itself, so a later rebuild changes the
    // entries it is reading.
    if (!IsComponentListStale()) return componentList;
    componentList.Clear();
    for (long i = 0; i < scattererRegistry.GetCount(); ++i) {
        componentList += scattererRegistry.Get(i)->GetComponentList();
    }
    // Ticked before the correction: it rebuilds the distance table, which
    // asks for this list again.
    componentListClock.Tick();
    // The tick above leaves the distance table older than the list, so CalcDynPopCorr rebuilds the
    // table and then corrects the new entries.
    if (dynamicalCorrectionOption.GetChoice() == 1)
        CalcDynPopCorr(1.0f, 0.1f);
    else
        ResetDynPopCorr();
    return componentList;
}

void Crystal::DrawOpenGL(bool onlyIndependent, float xMin, float xMax, float yMin, float yMax, float zMin,
                         float zMax) const
{
    DrawSink* sink = CurrentDrawSink();
    if (sink == nullptr) return;
    const bool enantiomer = enantiomerOption.GetChoice() == 1;
    // The outline takes the mirror as a sign and the scatterers take the flag; both come from one
    // reading of the option, so they agree.
    const float sign = enantiomer ? -1.0f : 1.0f;
    const float ambient[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    const float diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    const float specular[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    sink->Material(DrawFace::Front, MaterialProperty::Ambient, ambient);
    sink->Material(DrawFace::Front, MaterialProperty::Diffuse, diffuse);
    sink->Material(DrawFace::Front, MaterialProperty::Specular, specular);
    sink->Shininess(DrawFace::Front, 5);

    const CellOutline outline = ComputeCellOutline(*this, {xMin, xMax, yMin, yMax, zMin, zMax}, sign);
    sink->PushMatrix();
    const char axisNames[3] = {'a', 'b', 'c'};
    for (int i = 0; i < 3; ++i) sink->Label(outline.labels[i], axisNames[i]);
    // The labels were placed before this translation, so it shifts only the edges and the
    // scatterers.
    sink->Translate(outline.centring);
    sink->Lines(outline.edges.data(), static_cast<int>(outline.edges.size()));
    sink->PolygonModeFill();
    for (long i = 0; i < scattererRegistry.GetCount(); ++i)
        scattererRegistry.Get(i)->DrawOpenGL(onlyIndependent, xMin, xMax, yMin, yMax, zMin, zMax, enantiomer);
    sink->PopMatrix();
}

void Crystal::AddScatterer(Scatterer* scatterer)
{
    scattererRegistry.Add(scatterer);
    scatterer->AddClient(*this);
    AddSubObject(*scatterer);
    scatterer->SetOwnerCrystal(*this);
    // The new scatterer's own clock may be older than the last rebuild, so this tick is what makes
    // the joined list stale.
    scattererListClock.Tick();
}

void Crystal::RemoveScatterer(Scatterer* scatterer)
{
    scattererRegistry.Remove(scatterer);
    scatterer->RemoveClient(*this);
    RemoveSubObject(*scatterer);
    delete scatterer;
    // A deleted scatterer has no clock left to compare, so the list must be marked stale here.
    scattererListClock.Tick();
}

void Crystal::AddScatteringPower(ScatteringPower* power)
{
    // No clock is ticked: a power adds no component to the joined list by itself.
    scatteringPowerRegistry.Add(power);
    power->AddClient(*this);
    AddSubObject(*power);
}

bool Crystal::RemoveScatteringPower(ScatteringPower* power)
{
    // Atoms and Z-matrix rows point at their power; removing a power still in
    // use would leave them dangling.
    for (long i = 0; i < scattererRegistry.GetCount(); ++i) {
        const Scatterer& scatterer = *scattererRegistry.Get(i);
        // Searching each scatterer's own list lets the message name the user of the power, and
        // avoids rebuilding the joined list.
        const ScatteringComponentList& components = scatterer.GetComponentList();
        for (int j = 0; j < components.GetComponentCount(); ++j) {
            if (components(j).power != power) continue;
            const std::string message =
                "Cannot remove scattering power " + power->GetName() + ": used by " + scatterer.GetName();
            std::cout << "Crystal::RemoveScatteringPower(): " << message << std::endl;
            UserMessageHook(message);
            // Nothing has been unlinked yet, so a refusal leaves the crystal as it was. The search
            // ends at the first user found.
            return false;
        }
    }
    scatteringPowerRegistry.Remove(power);
    power->RemoveClient(*this);
    RemoveSubObject(*power);
    delete power;
    return true;
}

} // namespace Tessera
