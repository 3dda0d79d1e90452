<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fa" sourcelanguage="en">
<context>
    <name>Quorlin</name>
    <message>
        <source>Audio balance</source>
        <translation>تعادل صدا</translation>
    </message>
    <message>
        <source>Original audio</source>
        <translation>صدای اصلی</translation>
    </message>
    <message>
        <source>Dubbed voice</source>
        <translation>صدای دوبله</translation>
    </message>
    <message>
        <source>Original stays underneath the translation.</source>
        <translation>صدای اصلی زیر صدای ترجمه باقی می‌ماند.</translation>
    </message>
    <message>
        <source>Source speech and translation</source>
        <translation>گفتار اصلی و ترجمه</translation>
    </message>
    <message>
        <source>Speakers and translated output from this session</source>
        <translation>گوینده‌ها و زبان خروجی در طول جلسه</translation>
    </message>
    <message>
        <source>No speech captured yet</source>
        <translation>هنوز گفتاری ثبت نشده است</translation>
    </message>
    <message>
        <source>Your voice, translated in real time</source>
        <translation>صدای شما، ترجمه‌شده در لحظه</translation>
    </message>
    <message>
        <source>Live audio dubbing</source>
        <translation>دوبله زنده صدا</translation>
    </message>
    <message>
        <source>Dubbing language</source>
        <translation>زبان دوبله</translation>
    </message>
    <message>
        <source>Speaker voices</source>
        <translation>صدای گوینده‌ها</translation>
    </message>
    <message>
        <source>Auto male / female</source>
        <translation>تشخیص زنانه / مردانه</translation>
    </message>
    <message>
        <source>Live captions</source>
        <translation>زیرنویس زنده</translation>
    </message>
    <message>
        <source>On</source>
        <translation>روشن</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>خاموش</translation>
    </message>
    <message>
        <source>Get Quorlin</source>
        <translation>دریافت کورلین</translation>
    </message>
    <message>
        <source>Website</source>
        <translation>وب‌سایت</translation>
    </message>
    <message>
        <source>Languages &amp; output</source>
        <translation>زبان‌ها و خروجی</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>تنظیمات</translation>
    </message>
    <message>
        <source>SOURCE</source>
        <translation>ورودی</translation>
    </message>
    <message>
        <source>DUB / CAPTION</source>
        <translation>خروجی</translation>
    </message>
    <message>
        <source>Voice dub</source>
        <translation>دوبله صوتی</translation>
    </message>
    <message>
        <source>Captions</source>
        <translation>زیرنویس</translation>
    </message>
    <message>
        <source>CAPTURING SYSTEM AUDIO</source>
        <translation>درحال ضبط صدای سیستم</translation>
    </message>
    <message>
        <source>LIVE DUBBING MODE</source>
        <translation>حالت دوبله زنده</translation>
    </message>
    <message>
        <source>Every voice, in your language</source>
        <translation>هر صدا، به زبان شما</translation>
    </message>
    <message>
        <source>Listen to playback, translate speech, then speak the translation with a natural voice.</source>
        <translation>صدای درحال پخش را می‌شنویم، گفتار را ترجمه می‌کنیم و با صدای طبیعی دوبله می‌کنیم.</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>درحال اتصال</translation>
    </message>
    <message>
        <source>Stop session</source>
        <translation>توقف</translation>
    </message>
    <message>
        <source>Start dubbing</source>
        <translation>شروع دوبله</translation>
    </message>
    <message>
        <source>Quorlin</source>
        <translation>کورلین</translation>
    </message>
    <message>
        <source>Live</source>
        <translation>زنده</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>متن</translation>
    </message>
    <message>
        <source>AI &amp; app settings</source>
        <translation>تنظیمات هوش مصنوعی و برنامه</translation>
    </message>
    <message>
        <source>API keys are encrypted by the operating system and stay on this device.</source>
        <translation>کلیدهای API با ابزار امن سیستم‌عامل رمزگذاری می‌شوند و روی همین دستگاه می‌مانند.</translation>
    </message>
    <message>
        <source>AI provider</source>
        <translation>ارائه‌دهنده هوش مصنوعی</translation>
    </message>
    <message>
        <source>Choose the Google AI Studio live translation model or the Google Cloud speech and dubbing services.</source>
        <translation>مسیر ترجمهٔ زنده با AI Studio یا سرویس‌های گفتار و دوبلهٔ Google Cloud را انتخاب کنید.</translation>
    </message>
    <message>
        <source>Custom OpenAI-compatible model</source>
        <translation>مدل اختصاصی سازگار با OpenAI</translation>
    </message>
    <message>
        <source>Google API mode</source>
        <translation>حالت API گوگل</translation>
    </message>
    <message>
        <source>Google AI Studio · Live Translate</source>
        <translation>Google AI Studio · ترجمه زنده</translation>
    </message>
    <message>
        <source>Google Cloud · Speech services</source>
        <translation>Google Cloud · سرویس‌های گفتار</translation>
    </message>
    <message>
        <source>Google Cloud API key</source>
        <translation>کلید Google Cloud API</translation>
    </message>
    <message>
        <source>Used for Cloud Speech-to-Text and dubbed speech.</source>
        <translation>برای Cloud Speech-to-Text و تولید صدای دوبله استفاده می‌شود.</translation>
    </message>
    <message>
        <source>Show the key</source>
        <translation>نمایش کلید</translation>
    </message>
    <message>
        <source>Hide the key</source>
        <translation>پنهان کردن کلید</translation>
    </message>
    <message>
        <source>Google AI Studio API key</source>
        <translation>کلید Google AI Studio API</translation>
    </message>
    <message>
        <source>Uses %1 for live audio translation.</source>
        <translation>از مدل %1 برای ترجمه زنده صدا استفاده می‌کند.</translation>
    </message>
    <message>
        <source>API URL</source>
        <translation>آدرس API</translation>
    </message>
    <message>
        <source>Provider API key</source>
        <translation>کلید API اختصاصی</translation>
    </message>
    <message>
        <source>Model</source>
        <translation>مدل</translation>
    </message>
    <message>
        <source>Google Speech-to-Text and Text-to-Speech services must be enabled for your Google Cloud project.</source>
        <translation>سرویس‌های Speech-to-Text و Text-to-Speech باید برای پروژه Google Cloud شما فعال باشند.</translation>
    </message>
    <message>
        <source>Languages</source>
        <translation>زبان‌ها</translation>
    </message>
    <message>
        <source>Choose the spoken input language and the language for dubbing and captions.</source>
        <translation>زبان گفتار ورودی و زبان دوبله و زیرنویس را انتخاب کنید.</translation>
    </message>
    <message>
        <source>Source audio</source>
        <translation>زبان صدای اصلی</translation>
    </message>
    <message>
        <source>Dub &amp; captions</source>
        <translation>زبان دوبله و زیرنویس</translation>
    </message>
    <message>
        <source>App language</source>
        <translation>زبان برنامه</translation>
    </message>
    <message>
        <source>Output &amp; speakers</source>
        <translation>خروجی و گوینده‌ها</translation>
    </message>
    <message>
        <source>The speaker voice is selected from an approximate pitch estimate in each speech segment.</source>
        <translation>سبک صدای گوینده بر اساس تخمین تقریبی زیر و بمی در هر بخش گفتار انتخاب می‌شود.</translation>
    </message>
    <message>
        <source>Dub the translated voice</source>
        <translation>پخش صدای دوبله</translation>
    </message>
    <message>
        <source>Turn captions on without voice dubbing if you prefer.</source>
        <translation>اگر بخواهید می‌توانید فقط زیرنویس را فعال کنید.</translation>
    </message>
    <message>
        <source>Show live captions</source>
        <translation>نمایش زیرنویس زنده</translation>
    </message>
    <message>
        <source>Choose male / female voice automatically</source>
        <translation>انتخاب خودکار صدای مردانه / زنانه</translation>
    </message>
    <message>
        <source>A voice for each speaker</source>
        <translation>صدایی جدا برای هر گوینده</translation>
    </message>
    <message>
        <source>Low, middle and high speakers get different voices, chosen by the pitch of their speech.</source>
        <translation>گوینده‌های بم، میانه و زیر بر پایهٔ زیر و بمی گفتارشان صداهای جداگانه می‌گیرند.</translation>
    </message>
    <message>
        <source>Catch up when the dub falls behind</source>
        <translation>جبران عقب‌افتادگی دوبله</translation>
    </message>
    <message>
        <source>More than 3 seconds behind, the dub plays up to 25% faster, at the same pitch, until it has caught up.</source>
        <translation>وقتی دوبله بیش از 3 ثانیه عقب بیفتد، با همان زیر و بمی تا 25٪ تندتر پخش می‌شود تا به گفتار برسد.</translation>
    </message>
    <message>
        <source>Windows background</source>
        <translation>فعالیت پس‌زمینه ویندوز</translation>
    </message>
    <message>
        <source>Choose whether Quorlin starts with Windows and stays available in the system tray after its window is closed.</source>
        <translation>مشخص کنید برنامه همراه ویندوز اجرا شود و پس از بستن پنجره در کنار ساعت سیستم بماند یا نه.</translation>
    </message>
    <message>
        <source>Run when Windows starts</source>
        <translation>اجرا هنگام شروع ویندوز</translation>
    </message>
    <message>
        <source>Keep running in the system tray when closed</source>
        <translation>با بستن پنجره در کنار ساعت فعال بماند</translation>
    </message>
    <message>
        <source>App updates</source>
        <translation>به‌روزرسانی برنامه</translation>
    </message>
    <message>
        <source>Version information comes from Quorlin&apos;s update service when you ask for it.</source>
        <translation>اطلاعات نسخه هنگام درخواست شما از سرویس به‌روزرسانی Quorlin دریافت می‌شود.</translation>
    </message>
    <message>
        <source>Current version: %1</source>
        <translation>نسخه فعلی: %1</translation>
    </message>
    <message>
        <source>Check for updates</source>
        <translation>بررسی به‌روزرسانی</translation>
    </message>
    <message>
        <source>Open update</source>
        <translation>دریافت نسخه جدید</translation>
    </message>
    <message>
        <source>No download link is registered for this update yet.</source>
        <translation>هنوز پیوند دریافتی برای این نسخه ثبت نشده است.</translation>
    </message>
    <message>
        <source>Saved</source>
        <translation>ذخیره شد</translation>
    </message>
    <message>
        <source>Save settings</source>
        <translation>ذخیره تنظیمات</translation>
    </message>
    <message>
        <source>Secrets are never written to settings.json.</source>
        <translation>کلیدها داخل فایل تنظیمات ذخیره نمی‌شوند.</translation>
    </message>
    <message>
        <source>WORKSPACE</source>
        <translation>فضای کار</translation>
    </message>
    <message>
        <source>Live dubbing</source>
        <translation>دوبله زنده</translation>
    </message>
    <message>
        <source>Transcript</source>
        <translation>متن زنده</translation>
    </message>
    <message>
        <source>ACCOUNT</source>
        <translation>حساب کاربری</translation>
    </message>
    <message>
        <source>Full transcript</source>
        <translation>همه متن‌ها</translation>
    </message>
    <message>
        <source>Captions are off. Turn them on independently from the settings.</source>
        <translation>زیرنویس خاموش است. از تنظیمات می‌توانید آن را جدا از دوبله فعال کنید.</translation>
    </message>
    <message>
        <source>Spoken audio and its translation will appear here after you start.</source>
        <translation>پس از شروع، گفتار اصلی و ترجمه اینجا نمایش داده می‌شود.</translation>
    </message>
    <message>
        <source>Male voice</source>
        <translation>مردانه</translation>
    </message>
    <message>
        <source>Female voice</source>
        <translation>زنانه</translation>
    </message>
    <message>
        <source>Male voice</source>
        <comment>TranscriptCard</comment>
        <translation>صدای مردانه</translation>
    </message>
    <message>
        <source>Female voice</source>
        <comment>TranscriptCard</comment>
        <translation>صدای زنانه</translation>
    </message>
    <message>
        <source>The system keyring did not answer, so the API keys were not loaded. Unlock it and start Quorlin again.</source>
        <translation>ابزار امن سیستم‌عامل پاسخ نداد و کلیدهای API بارگذاری نشدند. پس از باز کردن قفل آن، کورلین را دوباره اجرا کنید.</translation>
    </message>
    <message>
        <source>Persian</source>
        <translation>فارسی</translation>
    </message>
    <message>
        <source>English</source>
        <translation>انگلیسی</translation>
    </message>
    <message>
        <source>Live transcript</source>
        <translation>متن زنده</translation>
    </message>
    <message>
        <source>Unable to open the browser.</source>
        <translation>مرورگر باز نشد.</translation>
    </message>
    <message>
        <source>Add your Google API key before starting.</source>
        <translation>برای شروع، کلید Google API را وارد کنید.</translation>
    </message>
    <message>
        <source>Ready to start</source>
        <translation>آماده برای شروع</translation>
    </message>
    <message>
        <source>Requesting system audio access…</source>
        <translation>درخواست دسترسی به صدای سیستم…</translation>
    </message>
    <message>
        <source>Capture could not start</source>
        <translation>ضبط صدا شروع نشد</translation>
    </message>
    <message>
        <source>Delay</source>
        <translation>تأخیر</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 ثانیه</translation>
    </message>
    <message>
        <source>Delay %1</source>
        <translation>تأخیر %1</translation>
    </message>
    <message>
        <source>Delay, catching up</source>
        <translation>تأخیر، در حال جبران</translation>
    </message>
    <message>
        <source>Save transcript…</source>
        <translation>ذخیرهٔ متن…</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>کپی</translation>
    </message>
    <message>
        <source>Save transcript</source>
        <translation>ذخیرهٔ متن</translation>
    </message>
    <message>
        <source>Plain text (*.txt)</source>
        <translation>متن ساده (*.txt)</translation>
    </message>
    <message>
        <source>SubRip subtitles (*.srt)</source>
        <translation>زیرنویس SubRip (*.srt)</translation>
    </message>
    <message>
        <source>WebVTT subtitles (*.vtt)</source>
        <translation>زیرنویس WebVTT (*.vtt)</translation>
    </message>
    <message>
        <source>Saved to %1</source>
        <translation>در %1 ذخیره شد</translation>
    </message>
    <message>
        <source>The transcript could not be saved: %1</source>
        <translation>متن ذخیره نشد: %1</translation>
    </message>
    <message>
        <source>Copied to the clipboard</source>
        <translation>در حافظهٔ موقت کپی شد</translation>
    </message>
    <message>
        <source>Stop dubbing</source>
        <translation>توقف</translation>
    </message>
    <message>
        <source>Quorlin captions</source>
        <translation>زیرنویس کورلین</translation>
    </message>
    <message>
        <source>Smaller captions</source>
        <translation>زیرنویس کوچک‌تر</translation>
    </message>
    <message>
        <source>Larger captions</source>
        <translation>زیرنویس بزرگ‌تر</translation>
    </message>
    <message>
        <source>Hide the caption overlay</source>
        <translation>پنهان کردن زیرنویس شناور</translation>
    </message>
    <message>
        <source>Captions over other windows</source>
        <translation>زیرنویس روی پنجره‌های دیگر</translation>
    </message>
    <message>
        <source>Let clicks through them</source>
        <translation>کلیک از زیرنویس رد شود</translation>
    </message>
    <message>
        <source>Names and context</source>
        <translation>نام‌ها و زمینه</translation>
    </message>
    <message>
        <source>Help the cloud path with names, domain terms and the sentences before. The Live API takes no instructions in its translation mode, so neither applies to it.</source>
        <translation>به مسیر ابری در نام‌ها، اصطلاحات تخصصی و جمله‌های پیشین کمک کنید. Live API در حالت ترجمه دستورالعمل نمی‌پذیرد، پس هیچ‌کدام بر آن اثر ندارد.</translation>
    </message>
    <message>
        <source>Glossary</source>
        <translation>واژه‌نامه</translation>
    </message>
    <message>
        <source>One entry a line: term = translation. The terms also help speech recognition. Stored when you save.</source>
        <translation>هر مدخل در یک خط: واژه = ترجمه. واژه‌ها به تشخیص گفتار هم کمک می‌کنند. با ذخیره نگه داشته می‌شود.</translation>
    </message>
    <message>
        <source>Translate with the sentences before</source>
        <translation>ترجمه با جمله‌های پیشین</translation>
    </message>
    <message>
        <source>Each translation request also carries the last three lines of this session, so it costs more.</source>
        <translation>هر درخواست ترجمه سه خط آخر این جلسه را هم همراه دارد، پس هزینه‌اش بیشتر است.</translation>
    </message>
    <message>
        <source>Listening to system audio</source>
        <translation>درحال شنیدن صدای سیستم</translation>
    </message>
    <message>
        <source>Recognising and translating speech</source>
        <translation>درحال تشخیص و ترجمه گفتار</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>متوقف</translation>
    </message>
    <message>
        <source>Ready for the next speech</source>
        <translation>آماده برای گفتار بعدی</translation>
    </message>
    <message>
        <source>%1 s of speech left out so that the dub keeps up with the sound</source>
        <translation>%1 ثانیه از گفتار کنار گذاشته شد تا دوبله از صدا عقب نماند</translation>
    </message>
    <message>
        <source>Speaker %1</source>
        <translation>گوینده %1</translation>
    </message>
    <message>
        <source>Connected live to Google AI Studio</source>
        <translation>اتصال زندهٔ Google AI Studio برقرار شد</translation>
    </message>
    <message>
        <source>Listening to system audio with Google AI Studio</source>
        <translation>در حال شنیدن صدای سیستم با Google AI Studio</translation>
    </message>
    <message>
        <source>The connection to Google AI Studio was lost; reconnecting in %1 s</source>
        <translation>اتصال Google AI Studio قطع شد؛ %1 ثانیه دیگر دوباره وصل می‌شود</translation>
    </message>
    <message>
        <source>The version check failed: %1</source>
        <translation>بررسی نسخه انجام نشد: %1</translation>
    </message>
    <message>
        <source>The update server took too long to answer.</source>
        <translation>ارتباط با سرور به‌روزرسانی زمان‌بر شد.</translation>
    </message>
    <message>
        <source>The update server answered %1.</source>
        <translation>سرور به‌روزرسانی پاسخ %1 داد.</translation>
    </message>
    <message>
        <source>The update answer could not be read.</source>
        <translation>پاسخ به‌روزرسانی قابل خواندن نبود.</translation>
    </message>
    <message>
        <source>The server&apos;s answer did not say which version is new.</source>
        <translation>اطلاعات نسخهٔ تازه در پاسخ سرور موجود نبود.</translation>
    </message>
    <message>
        <source>Version %1 is ready to download.</source>
        <translation>نسخهٔ %1 آمادهٔ دریافت است.</translation>
    </message>
    <message>
        <source>Quorlin is up to date.</source>
        <translation>برنامه به‌روز است.</translation>
    </message>
    <message>
        <source>No new version has been released.</source>
        <translation>نسخهٔ تازه‌ای منتشر نشده است.</translation>
    </message>
    <message>
        <source>No update is available.</source>
        <translation>به‌روزرسانی در دسترس نیست.</translation>
    </message>
    <message>
        <source>The update link could not be opened: %1</source>
        <translation>باز کردن پیوند به‌روزرسانی ناموفق بود: %1</translation>
    </message>
    <message>
        <source>Show Quorlin</source>
        <translation>نمایش کورلین</translation>
    </message>
    <message>
        <source>Quit Quorlin</source>
        <translation>خروج از برنامه</translation>
    </message>
    <message>
        <source>Start Quorlin when I log in</source>
        <translation>اجرای کورلین هنگام ورود به سیستم</translation>
    </message>
    <message>
        <source>The usage file could not be read. It was kept as usage-unreadable.json and counting starts afresh.</source>
        <translation>پروندهٔ مصرف خوانده نشد. با نام usage-unreadable.json نگه داشته شد و شمارش از نو آغاز می‌شود.</translation>
    </message>
    <message>
        <source>The usage file could not be read, and counting starts afresh.</source>
        <translation>پروندهٔ مصرف خوانده نشد و شمارش از نو آغاز می‌شود.</translation>
    </message>
    <message>
        <source>Today's estimated cost has reached your daily limit of $%1. Dubbing can start again tomorrow, or after you raise the limit in Settings.</source>
        <translation>هزینهٔ تخمینی امروز به سقف روزانهٔ شما (%1 دلار) رسیده است. دوبله از فردا یا پس از بالا بردن سقف در تنظیمات دوباره آغاز می‌شود.</translation>
    </message>
    <message>
        <source>This session: %1 min · about %2 · today about %3</source>
        <translation>این جلسه: %1 دقیقه · حدود ⁦%2⁩ · امروز حدود ⁦%3⁩</translation>
    </message>
    <message>
        <source>%1 min · about %2</source>
        <translation>%1 دقیقه · حدود ⁦%2⁩</translation>
    </message>
    <message>
        <source>Estimated cost by day:</source>
        <translation>هزینهٔ تخمینی هر روز:</translation>
    </message>
    <message>
        <source>Cost</source>
        <translation>هزینه</translation>
    </message>
    <message>
        <source>The live page shows an estimate of what the services charge, from the prices below. It is not your bill: the services round, discount and charge by their own rules.</source>
        <translation>صفحهٔ زنده تخمینی از هزینهٔ سرویس‌ها را بر پایهٔ قیمت‌های زیر نشان می‌دهد. این صورت‌حساب شما نیست: سرویس‌ها با قاعده‌های خود گرد می‌کنند، تخفیف می‌دهند و هزینه می‌گیرند.</translation>
    </message>
    <message>
        <source>Daily limit in US dollars (empty: none)</source>
        <translation>سقف روزانه به دلار آمریکا (خالی: بدون سقف)</translation>
    </message>
    <message>
        <source>When today's estimate reaches it, the session stops before its next request.</source>
        <translation>وقتی تخمین امروز به آن برسد، جلسه پیش از درخواست بعدی‌اش متوقف می‌شود.</translation>
    </message>
    <message>
        <source>Speech recognition, per minute</source>
        <translation>تشخیص گفتار، هر دقیقه</translation>
    </message>
    <message>
        <source>Gemini translation in, per million tokens</source>
        <translation>ورودی ترجمهٔ Gemini، هر میلیون توکن</translation>
    </message>
    <message>
        <source>Gemini translation out, per million tokens</source>
        <translation>خروجی ترجمهٔ Gemini، هر میلیون توکن</translation>
    </message>
    <message>
        <source>Your endpoint in, per million tokens</source>
        <translation>ورودی سرویس اختصاصی شما، هر میلیون توکن</translation>
    </message>
    <message>
        <source>Your endpoint out, per million tokens</source>
        <translation>خروجی سرویس اختصاصی شما، هر میلیون توکن</translation>
    </message>
    <message>
        <source>Text to be spoken, per million tokens</source>
        <translation>متن برای گفتن، هر میلیون توکن</translation>
    </message>
    <message>
        <source>Synthesised speech, per minute</source>
        <translation>گفتار ساخته‌شده، هر دقیقه</translation>
    </message>
    <message>
        <source>Live API audio sent, per minute</source>
        <translation>صدای فرستاده‌شده به Live API، هر دقیقه</translation>
    </message>
    <message>
        <source>Live API audio received, per minute</source>
        <translation>صدای دریافتی از Live API، هر دقیقه</translation>
    </message>
    <message>
        <source>Listen to</source>
        <translation>گوش دادن به</translation>
    </message>
    <message>
        <source>Everything the computer plays</source>
        <translation>همه‌ی صداهای رایانه</translation>
    </message>
    <message>
        <source>%1 (plays nothing now)</source>
        <translation>%1 (اکنون صدایی پخش نمی‌کند)</translation>
    </message>
    <message>
        <source>With one program chosen, only its sound is dubbed and turned down; the others keep their volume.</source>
        <translation>با انتخاب یک برنامه، فقط صدای همان برنامه دوبله و کم می‌شود؛ بقیه‌ی برنامه‌ها صدای خود را نگه می‌دارند.</translation>
    </message>
    <message>
        <source>Listening to %1</source>
        <translation>در حال شنیدن %1</translation>
    </message>
    <message>
        <source>Waiting for %1 to play sound</source>
        <translation>در انتظار پخش صدا از %1</translation>
    </message>
    <message>
        <source>This system can listen only to everything it plays: listening to one program needs Windows 10 build 20348 or later.</source>
        <translation>این سیستم فقط می‌تواند همه‌ی صداهایش را بشنود: شنیدن یک برنامه به Windows 10 نسخه‌ی 20348 یا بالاتر نیاز دارد.</translation>
    </message>
</context>
</TS>
