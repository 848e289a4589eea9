#pragma once
// Gauges and weapons. Every bounded quantity of a unit or an item is a gauge: SUPPLY_GAUGE counts
// a supply down from its maximum (fuel, ammunition), DAMAGE_GAUGE counts damage up to its maximum
// (structure, motor, weapon and item condition; a full damage gauge means destroyed or broken).
// A WEAPON is made from one weapon row and owns an ammunition and a condition gauge.
//
//   WEAPON* w = KNEW WEAPON(WEAPONINFO_Get(1));
//   int32_t p = w->GetPower(w->GetHitPercent(DAMAGE_AGENT));   // 200 at 150 % = 300
//
// The arithmetic is part of the game rules and must come out the same on every station: integer
// divisions truncate toward zero, the percent formulas are coarse on purpose (see GetPercent),
// and the supply gauge scales in floating point while the damage gauge scales in integers.
#include <cstdint>

struct WEAPONINFO_ENTRY;

class SUPPLY_GAUGE {
public:
    SUPPLY_GAUGE() { SUPPLY_GAUGE::Init(0, 0); }
    virtual ~SUPPLY_GAUGE() { SUPPLY_GAUGE::Exit(); }

    virtual int16_t Init(int32_t current, int32_t maximum);
    virtual void Exit() {}
    // When current > 0: current -= n; then a current below 0 becomes 0.
    virtual void Sub(int32_t n);
    // current += n; then a current above the maximum becomes the maximum.
    virtual void Add(int32_t n);
    virtual void Fill() { m_current = m_maximum; }
    virtual int32_t GetMissing();
    virtual int16_t IsEmpty() { return m_current < 1 ? 1 : 0; }
    virtual int32_t GetCurrent() { return m_current; }
    virtual void SetCurrent(int32_t current) { m_current = current; }   // unchecked
    virtual int32_t GetMax() { return m_maximum; }
    // trunc(current / (maximum / 100.0)); 0 for a maximum of 0.
    virtual int32_t GetPercent();
    virtual int32_t GetPercentUsed();
    // maximum +/-= trunc(maximum / 100.0 * p); the current is not touched.
    virtual void RaiseMaxPercent(int32_t p);
    virtual void LowerMaxPercent(int32_t p);
    // a = trunc(maximum / 100.0 * p), then Add(a) or Sub(a); returns a (asked for, not what fitted).
    virtual int32_t AddPercent(int32_t p);
    virtual int32_t SubPercent(int32_t p);
    virtual void SetTag(int16_t tag) { m_tag = tag; }
    virtual int16_t GetTag() { return m_tag; }

private:
    int16_t m_tag = 0;
    int32_t m_current = 0;
    int32_t m_maximum = 0;
};

// The two maxima a damage gauge can be initialised from.
struct DAMAGE_GAUGE_RECORD {
    int32_t maximum;
    int32_t maximum2;
};

class DAMAGE_GAUGE {
public:
    DAMAGE_GAUGE() { DAMAGE_GAUGE::Init(-1, 0); }
    virtual ~DAMAGE_GAUGE() { DAMAGE_GAUGE::Exit(); }

    virtual int16_t InitFromRecord(const DAMAGE_GAUGE_RECORD* record);
    // Damage 0, tag 0.
    virtual int16_t Init(int32_t maximum, int32_t maximum2);
    virtual void Exit() {}
    // When the damage is below the maximum: damage += n, at most the maximum. Saturates: a hit
    // from another station can be as large as it likes.
    virtual void Add(int32_t n);
    // Repair: damage -= n, kept within 0..maximum (a negative n adds damage).
    virtual void Sub(int32_t n);
    virtual void Reset() { m_damage = 0; }
    virtual int32_t GetDamage() { return m_damage; }
    virtual int16_t IsFull() { return m_damage >= m_maximum ? 1 : 0; }
    virtual int32_t GetDamageValue() { return m_damage; }
    virtual void SetDamage(int32_t damage) { m_damage = damage; }   // unchecked
    virtual int32_t GetMax() { return m_maximum; }
    virtual int32_t GetMax2() { return m_maximum2; }
    // 0 when intact, else 100 / (maximum / damage) in integers: only 100, 50, 33, 25, 20, 16, ...
    virtual int32_t GetPercent();
    // 100 / (maximum / (maximum - damage)) in integers; 100 while less than half is damaged and
    // 100 again once destroyed.
    virtual int32_t GetRemainingPercent();
    // Both maxima +/-= (value / 100) * p, the division first. Lowering below the damage leaves the
    // damage one below the maximum.
    virtual void RaiseMaxPercent(int32_t p);
    virtual void LowerMaxPercent(int32_t p);
    virtual void SetTag(int16_t tag) { m_tag = tag; }
    virtual int16_t GetTag() { return m_tag; }

private:
    int16_t m_tag = 0;
    int32_t m_damage = 0;
    int32_t m_maximum = 0;
    int32_t m_maximum2 = 0;
};

// The weapon state record inside saved units and items: i16 ammunition, 2 bytes not written,
// i32 condition damage; little-endian.
enum : uint32_t { WEAPON_STATE_SIZE = 8 };

class WEAPON {
public:
    // The row must not be null (WEAPONINFO_Get checks the row number).
    explicit WEAPON(const WEAPONINFO_ENTRY* info);
    virtual ~WEAPON() {}
    WEAPON(const WEAPON&) = delete;
    WEAPON& operator=(const WEAPON&) = delete;

    virtual void Delete() { delete this; }
    virtual const WEAPONINFO_ENTRY* GetInfo() { return m_info; }
    virtual int16_t GetRange() { return GetMaxRange(); }
    virtual int16_t GetMinRange();
    virtual int16_t GetMaxRange();
    // Ammunition / ammunition per shot; 0 when broken; never below 0.
    virtual int16_t GetShots();
    virtual int16_t GetAmmoPerShot() { return 1; }
    // Hit percent of category i; i outside 0..7 counts as 0, 7 is the rate base.
    virtual int16_t GetHitPercent(int16_t i);
    virtual int32_t GetBasePower();
    virtual int32_t GetRateBase();
    virtual int16_t GetRatePerField();
    // trunc(base power / 100.0 * percent).
    virtual int32_t GetPower(int16_t percent);
    virtual uint32_t GetKind();
    virtual int16_t GetPanelPicture();
    virtual int16_t HasFlag1();
    virtual void UseShots(int16_t n) { m_ammo.Sub(static_cast<int32_t>(n) * GetAmmoPerShot()); }

    SUPPLY_GAUGE* GetAmmo() { return &m_ammo; }
    DAMAGE_GAUGE* GetCondition() { return &m_condition; }

    // WEAPON_STATE_SIZE bytes; bytes 2 and 3 are left as they are.
    void SaveState(uint8_t* record);
    void RestoreState(const uint8_t* record);

private:
    const WEAPONINFO_ENTRY* m_info;
    SUPPLY_GAUGE m_ammo;
    DAMAGE_GAUGE m_condition;
};
