// The sample's Java greeting window in a real terminal (tmux): with --java the name field's Java
// handler (the sample's own class, in its own archive) writes the greeting when the field is
// left, and the Reverse button's script reverses the name with a Java StringBuilder while its
// Java handler counts the letters through CFunctions; without it the window works the same,
// the greeting stays empty and Reverse says why it cannot. The window's hint line says which
// of the two it is.
#include "sample_tmux.h"

namespace {

class JavaSample : public sample_tmux::SampleTmux {
protected:
    // What the machine needs: the JDK's library, the sample's archive and the runtime's; the
    // virtual machine keeps its own signals and memory, out of the sanitizers' reach.
    std::string java_settings() const
    {
        const std::string &build = sample_tmux::kBuild;
        return "SMJAVALIBRARY=" VNT_JVM_LIBRARY " CLASSPATH=" + build + "/data/sample/vnsample.jar:" + build +
               "/config/vnt4.jar ASAN_OPTIONS=detect_leaks=0:handle_segv=0:allow_user_segv_handler=1";
    }
    void greet(const std::string &status, bool java)
    {
        start(status, "80", "24", java ? "vnmain --java" : "vnmain", java_settings());
        ASSERT_TRUE(wait_for("F6 Java greeting")) << pane();
        keys({"F6"});
        ASSERT_TRUE(wait_for(java ? "Tab: Java greets the name." : "Java is not running: no greeting.")) << pane();
        keys({"-l", "Ada"});
        ASSERT_TRUE(wait_for("Name:     Ada")) << pane();
        keys({"Tab"});
    }
};

TEST_F(JavaSample, TheJavaHandlerGreetsTheNameWhenTheFieldIsLeft)
{
    const std::string status = dir.file("status");
    greet(status, true);
    EXPECT_TRUE(wait_for("Hello, Ada, from Java!")) << pane();
    // The greeting is protected: Tab went on to the Reverse button.
    keys({"Enter"});
    EXPECT_TRUE(wait_for("Reverse  adA")) << pane();
    EXPECT_TRUE(wait_for("3 letter(s), counted in Java")) << pane();
    keys({"Escape"});
    ASSERT_TRUE(wait_for("Java greets the name", false)) << pane();
    ASSERT_TRUE(leave(status)) << pane();
    EXPECT_EQ(test_support::read_file(status), "0\n");
}

TEST_F(JavaSample, WithoutJavaTheWindowWorksAndTheGreetingStaysEmpty)
{
    const std::string status = dir.file("status");
    greet(status, false);
    // Nothing answered the Tab; the Reverse button says that the Java bridge is not running, in
    // words and without a script error.
    keys({"Enter"});
    ASSERT_TRUE(wait_for("The Java bridge is not running")) << pane();
    EXPECT_EQ(pane().find("out of range"), std::string::npos) << pane();
    EXPECT_EQ(pane().find("Hello"), std::string::npos) << pane();
    EXPECT_EQ(pane().find("letter(s)"), std::string::npos) << pane();
    // Esc takes the message away and closes the window.
    keys({"Escape"});
    ASSERT_TRUE(wait_for("Java is not running: no greeting", false)) << pane();
    ASSERT_TRUE(leave(status)) << pane();
    EXPECT_EQ(test_support::read_file(status), "0\n");
}

} // namespace
