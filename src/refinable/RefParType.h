#pragma once
// The tree of parameter categories. Every refinable parameter carries one node
// as its type; the by-type operations act on every parameter whose type is the
// given node or lies below it. Nodes are compared by address, never by name.
namespace Tessera {

class RefParType {
public:
    // A root node; only ParTypeRoot is built this way.
    explicit constexpr RefParType(const char* name) : parent_(nullptr), name_(name) {}
    constexpr RefParType(const RefParType* parent, const char* name) : parent_(parent), name_(name) {}
    RefParType(const RefParType&) = delete;
    RefParType& operator=(const RefParType&) = delete;

    // True when this node is `type` or lies below it.
    bool BelongsTo(const RefParType* type) const;

    const char* GetName() const { return name_; }
    const RefParType* GetParent() const { return parent_; }

private:
    const RefParType* parent_;
    const char* name_;
};

// The global nodes. They are constant-initialised, so they exist before any
// code of any translation unit runs and are never destroyed.
extern const RefParType* const ParTypeRoot;
extern const RefParType* const ParTypeScatterer;
extern const RefParType* const ParTypeTranslation;
extern const RefParType* const ParTypeTranslationX;
extern const RefParType* const ParTypeTranslationY;
extern const RefParType* const ParTypeTranslationZ;
extern const RefParType* const ParTypeOrientation;
extern const RefParType* const ParTypeConformation;
extern const RefParType* const ParTypeBondLength;
extern const RefParType* const ParTypeBondAngle;
extern const RefParType* const ParTypeDihedralAngle;
extern const RefParType* const ParTypeOrthX;
extern const RefParType* const ParTypeOrthY;
extern const RefParType* const ParTypeOrthZ;
extern const RefParType* const ParTypeOccupancy;
extern const RefParType* const ParTypeScatteringPower;
extern const RefParType* const ParTypeResonantScattering;
extern const RefParType* const ParTypeTemperature;
extern const RefParType* const ParTypeIsotropic;
extern const RefParType* const ParTypeAnisotropic;
extern const RefParType* const ParTypeCrystal;
extern const RefParType* const ParTypeUnitCell;
extern const RefParType* const ParTypeCellLength;
extern const RefParType* const ParTypeCellAngle;
extern const RefParType* const ParTypeScatteringData;
extern const RefParType* const ParTypeScaleFactor;
extern const RefParType* const ParTypeProfile;
extern const RefParType* const ParTypeProfileType;
extern const RefParType* const ParTypeProfileWidth;
extern const RefParType* const ParTypeProfileAsymmetry;
extern const RefParType* const ParTypeCorrection;
extern const RefParType* const ParTypeIntensityCorrection;
extern const RefParType* const ParTypeAbsorption;
extern const RefParType* const ParTypePolarization;
extern const RefParType* const ParTypeExtinction;
extern const RefParType* const ParTypeReflectionPosition;
extern const RefParType* const ParTypeBackground;
extern const RefParType* const ParTypeRadiation;
extern const RefParType* const ParTypeWavelength;

} // namespace Tessera
